/*
 * Answers host lookups from an LRU cache and lets callers that ask for the same name at the same
 * time share one backend call. lookup_cache gives either a cached answer or the name's entry in
 * in_flight; temporary_resolving then lets one caller resolve while the others wait on that entry.
 * The result gets a TTL, is cached if it is a success or host not found, and the entry leaves
 * in_flight and wakes its waiters. cache_mutex guards the cache and in_flight, while each entry
 * has its own mutex for its state. Statistics come from atomic counters and from copies taken
 * under cache_mutex.
 */
#include "router/src/resolver_memo/src/resolver_memo.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <new>
#include <random>
#include <system_error>

#include "router/harness/lru_cache.h"

namespace {

using quarn_harness::resolver::CachePolicy;
using quarn_harness::resolver::ErrcResolveResult;
using quarn_harness::resolver::ResolvedAddresses;
using quarn_harness::resolver::ResolveResult;
using resolver_memo::Entry;
using resolver_memo::TemporaryEntry;

std::error_code host_not_found() {
  return quarn_harness::resolver::make_error_code(ErrcResolveResult::host_not_found);
}

}  // namespace

class ResolverMemo::ResolverMemoImpl : public ResolverMemoStatisticsComponent {
 public:
  // config must stay declared before memo: members are initialized in the order of declaration,
  // and memo takes its capacity through config, as memo_config has been moved from by then.
  explicit ResolverMemoImpl(std::shared_ptr<ResolverMemoConfig> memo_config)
      : config(std::move(memo_config)), memo(config->max_entries) {
    std::random_device device("/dev/urandom");
    random_engine.seed(device());
  }

  ResolveResult resolve_host(const std::string& name, CachePolicy policy);

  std::vector<Entry> get_entries() override;
  std::vector<std::shared_ptr<TemporaryEntry>> get_temporary_entries() override;
  uint64_t get_temporary_size() override;
  uint64_t get_cache_hits() override { return hit_count.load(); }
  uint64_t get_cache_size() override;
  uint64_t get_cache_inserts() override { return insert_count.load(); }
  uint64_t get_cache_drops() override { return drop_count.load(); }
  uint64_t get_cache_used() override { return lookup_count.load(); }
  uint64_t get_cache_expired() override { return expired_count.load(); }

 private:
  bool lookup_cache(const std::string& name, CachePolicy policy, ResolvedAddresses* out,
                    std::shared_ptr<TemporaryEntry>* entry);
  void temporary_resolving(const std::shared_ptr<TemporaryEntry>& entry);
  void temporary_process_result(const std::shared_ptr<TemporaryEntry>& entry,
                                const ResolveResult& result);
  std::chrono::seconds get_minimum_ttl(const ResolveResult& result);
  void temporary_finished(const std::shared_ptr<TemporaryEntry>& entry, bool insert);
  void temporary_abandoned(const std::shared_ptr<TemporaryEntry>& entry);
  void leave_in_flight(const std::shared_ptr<TemporaryEntry>& entry);
  void try_purge_expired_entries();

  // Sequentially consistent: a hit is counted after its lookup, and readers that take the
  // hits before the lookups never see more hits than lookups.
  std::atomic<uint64_t> hit_count{0};
  std::atomic<uint64_t> insert_count{0};
  std::atomic<uint64_t> lookup_count{0};
  std::atomic<uint64_t> expired_count{0};
  std::atomic<uint64_t> drop_count{0};

  std::shared_ptr<ResolverMemoConfig> config;

  // Guarded by cache_mutex.
  std::map<std::string, std::shared_ptr<TemporaryEntry>> in_flight;
  quarn_harness::utility::cache::Cache<
      std::string, Entry, quarn_harness::utility::cache::policy::Lru::AlgorithmDynamic<std::string>>
      memo;
  std::mt19937 random_engine;
  std::uniform_real_distribution<double> jitter_distribution{-1.0, 1.0};
  // Lock order: cache_mutex first, then an entry's mutex, as leave_in_flight does. Taking
  // cache_mutex while holding an entry's mutex could deadlock.
  std::mutex cache_mutex;
};

ResolveResult ResolverMemo::ResolverMemoImpl::resolve_host(const std::string& name,
                                                           CachePolicy policy) {
  // Switched off, the memo goes straight to the backend: no cache, no sharing between callers, no
  // counting.
  if (!config->enabled) return quarn_harness::resolver::resolve_host(name, CachePolicy::kUncached);
  ++lookup_count;

  ResolvedAddresses out;
  std::shared_ptr<TemporaryEntry> entry;
  // False means that the cache had the answer. An empty address list there is a remembered host
  // not found.
  if (!lookup_cache(name, policy, &out, &entry)) {
    if (out.addresses.empty()) return stdx::unexpected(host_not_found());
    return out;
  }
  // No error code is kept in the entry, so any failure the entry finishes with shows as an empty
  // address list and reaches the caller as host not found.
  temporary_resolving(entry);
  // The entry is finished here: its addresses and TTL no longer change.
  if (entry->addresses.empty()) return stdx::unexpected(host_not_found());
  return ResolvedAddresses{entry->addresses, static_cast<uint32_t>(entry->ttl.count())};
}

// Returns false with the answer in *out, or true with an entry in *entry that the caller must pass
// to temporary_resolving.
bool ResolverMemo::ResolverMemoImpl::lookup_cache(const std::string& name, CachePolicy policy,
                                                  ResolvedAddresses* out,
                                                  std::shared_ptr<TemporaryEntry>* entry) {
  // Read before the lock, which every caller of the cache takes: the clock is not cheap.
  const auto now = policy == CachePolicy::kCached ? resolver_memo::now()
                                                  : resolver_memo::Clock::time_point{};
  std::lock_guard lock(cache_mutex);
  if (policy == CachePolicy::kCached) {
    if (Entry* cached = memo.find(name)) {
      memo.policy().access(name);
      // With a TTL of 60 s, an entry aged exactly 60 s is expired; the purge uses the matching
      // opposite test. An expired entry is not erased here, and the name is resolved again.
      if (now - cached->created < cached->ttl) {
        out->addresses = cached->addresses;
        out->ttl = static_cast<uint32_t>(cached->ttl.count());
        ++cached->hits;
        ++hit_count;
        return false;
      }
    }
  }
  // An uncached request skips the cache but still joins a resolution that is under way.
  if (const auto it = in_flight.find(name); it != in_flight.end()) {
    *entry = it->second;
    // Raised under cache_mutex. temporary_process_result reads it under the same lock that takes
    // the entry out of in_flight, so no consumer can be missed.
    ++(*entry)->consumers;
    return true;
  }
  *entry = std::make_shared<TemporaryEntry>(name);
  // Searching and adding happen under one lock, so two callers cannot both start an entry for the
  // same name.
  in_flight.emplace(name, *entry);
  return true;
}

void ResolverMemo::ResolverMemoImpl::temporary_resolving(
    const std::shared_ptr<TemporaryEntry>& entry) {
  std::unique_lock lock(entry->mutex);
  // Whoever first finds the entry new does the resolving, which need not be the caller that
  // created it. The wait returns at once if the entry is already finished.
  if (entry->state != TemporaryEntry::kNew) {
    entry->cond.wait(lock, [&entry] { return entry->state == TemporaryEntry::kFinished; });
    return;
  }
  entry->state = TemporaryEntry::kResolving;
  entry->cond.notify_all();
  // Must be released before the backend call: leave_in_flight locks this mutex again on the same
  // thread, and other callers need it to start waiting.
  lock.unlock();

  ResolveResult result = stdx::unexpected(host_not_found());
  try {
    result = quarn_harness::resolver::resolve_host(entry->name, CachePolicy::kUncached);
  } catch (const std::bad_alloc&) {
    result = stdx::unexpected(std::make_error_code(std::errc::not_enough_memory));
  } catch (...) {
    // Whatever the backend throws becomes a failed resolution, so the waiters are
    // always released.
    result = stdx::unexpected(std::make_error_code(std::errc::state_not_recoverable));
  }
  try {
    temporary_process_result(entry, result);
  } catch (...) {
    // The bookkeeping failed (an allocation): the entry must still finish, or its waiters
    // and every later resolution of the name wait for it forever.
    temporary_abandoned(entry);
    // Only the resolving caller sees the exception; the waiters have been released with an empty
    // address list.
    throw;
  }
}

void ResolverMemo::ResolverMemoImpl::temporary_process_result(
    const std::shared_ptr<TemporaryEntry>& entry, const ResolveResult& result) {
  // Other errors, such as lack of memory, are not cached, so the next lookup tries the backend
  // again.
  const bool insert = result.has_value() || result.error() == host_not_found();
  // Waiters read the addresses only after they see kFinished, which is set later under the entry's
  // mutex, so they see this write complete.
  if (result) entry->addresses = result->addresses;
  std::lock_guard lock(cache_mutex);
  entry->ttl = get_minimum_ttl(result);
  entry->single_flight = entry->consumers.load();
  temporary_finished(entry, insert);
}

// The caller must hold cache_mutex, since each draw changes the random engine. With ttl_success
// 300, a backend TTL of 60 and jitter_ratio 0.1, the base is 60; a draw of -0.5 gives 60 * 0.95 =
// 57 s. The jitter keeps entries stored together from expiring together.
std::chrono::seconds ResolverMemo::ResolverMemoImpl::get_minimum_ttl(const ResolveResult& result) {
  uint32_t base;
  if (result) {
    base = std::min(config->ttl_success, result->ttl.value_or(config->ttl_success));
  } else if (result.error() == host_not_found()) {
    base = config->ttl_negative;
  } else {
    return std::chrono::seconds(0);
  }
  const double u = jitter_distribution(random_engine);
  const double ttl = static_cast<double>(base) * (1.0 + config->jitter_ratio * u);
  return std::chrono::seconds(static_cast<int64_t>(static_cast<int32_t>(std::lround(ttl))));
}

// Called with cache_mutex held. Cached or not, the entry must reach leave_in_flight, or its
// waiters would not wake.
void ResolverMemo::ResolverMemoImpl::temporary_finished(
    const std::shared_ptr<TemporaryEntry>& entry, bool insert) {
  if (insert) {
    // Comes before the insertion, so that expired entries make room before a live one has to go.
    try_purge_expired_entries();
    Entry stored(entry->name);
    stored.addresses = entry->addresses;
    stored.ttl = entry->ttl;
    // Taken over from the in-flight entry; it is not the time of the insertion.
    stored.created = entry->created;
    stored.single_flight = entry->single_flight.load();
    memo.set_impl(entry->name, std::move(stored));
    ++insert_count;
  }
  leave_in_flight(entry);
}

void ResolverMemo::ResolverMemoImpl::temporary_abandoned(
    const std::shared_ptr<TemporaryEntry>& entry) {
  // Taking the lock again is possible because the exception has already released it on its way out
  // of temporary_process_result.
  std::lock_guard lock(cache_mutex);
  entry->addresses.clear();  // its callers get host not found
  leave_in_flight(entry);
}

// Needs cache_mutex held. The name is erased only if it still maps to this very entry, so a newer
// resolution of the same name would stay.
void ResolverMemo::ResolverMemoImpl::leave_in_flight(const std::shared_ptr<TemporaryEntry>& entry) {
  if (const auto it = in_flight.find(entry->name); it != in_flight.end() && it->second == entry) {
    in_flight.erase(it);
  }
  std::lock_guard lock(entry->mutex);
  // Changed under the entry's mutex, so a waiter between its check and its sleep cannot miss the
  // wake-up.
  entry->state = TemporaryEntry::kFinished;
  entry->cond.notify_all();
}

// Does nothing until the cache is full. With a capacity of 100, 100 entries and 3 of them expired,
// expired_count rises by 3 and nothing is dropped; with none expired, drop_count rises by 1 for
// the entry that has to give way.
void ResolverMemo::ResolverMemoImpl::try_purge_expired_entries() {
  auto& policy = memo.policy();
  if (policy.order.size() < policy.capacity) return;
  const auto now = resolver_memo::now();
  // Names are collected first, because erasing during the loop would invalidate its iterator.
  std::vector<std::string> expired;
  for (const auto& [name, entry] : memo.map()) {
    if (now - entry.created >= entry.ttl) expired.push_back(name);
  }
  for (const auto& name : expired) {
    memo.erase(name);
    ++expired_count;
  }
  // Counted also when the coming insertion only overwrites an entry of the same name.
  if (policy.order.size() >= policy.capacity) ++drop_count;
}

std::vector<Entry> ResolverMemo::ResolverMemoImpl::get_entries() {
  std::lock_guard lock(cache_mutex);
  std::vector<Entry> entries;
  entries.reserve(memo.size());
  for (const auto& [name, entry] : memo.map()) entries.push_back(entry);
  return entries;
}

// Unlike get_entries, which copies, this shares the live entries, and they can still change after
// the lock is released.
std::vector<std::shared_ptr<TemporaryEntry>>
ResolverMemo::ResolverMemoImpl::get_temporary_entries() {
  std::lock_guard lock(cache_mutex);
  std::vector<std::shared_ptr<TemporaryEntry>> entries;
  entries.reserve(in_flight.size());
  for (const auto& [name, entry] : in_flight) entries.push_back(entry);
  return entries;
}

uint64_t ResolverMemo::ResolverMemoImpl::get_temporary_size() {
  std::lock_guard lock(cache_mutex);
  return in_flight.size();
}

uint64_t ResolverMemo::ResolverMemoImpl::get_cache_size() {
  std::lock_guard lock(cache_mutex);
  return memo.size();
}

ResolverMemo::ResolverMemo(std::shared_ptr<ResolverMemoConfig> config)
    : impl(std::make_shared<ResolverMemoImpl>(std::move(config))) {}

ResolverMemo::~ResolverMemo() = default;

ResolveResult ResolverMemo::resolve_host(const std::string& name, CachePolicy policy) {
  return impl->resolve_host(name, policy);
}

// Shares ownership of the implementation, so the statistics stay readable after the ResolverMemo
// itself is gone.
std::shared_ptr<ResolverMemoStatisticsComponent> ResolverMemo::get_statistics() const {
  return impl;
}
