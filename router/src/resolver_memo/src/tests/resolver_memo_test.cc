/*
 * Checks the memo's lookups, its counters, the LRU container and the component that publishes
 * statistics, with a fake backend in place of real name resolution. Concurrent tests follow one
 * pattern: block the backend, wait until one caller is inside it, let others join the in-flight
 * entry, wait until the consumer count shows them, then release. Keeping that order makes the
 * outcome independent of thread scheduling. Expiry tests move a manual clock instead of sleeping.
 * Results are judged by the number of backend calls together with the memo's own counters.
 */
#include "router/src/resolver_memo/src/resolver_memo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <future>
#include <new>
#include <thread>

#include "router/harness/lru_cache.h"
#include "router/src/resolver_memo/src/resolver_memo_component.h"
#include "router/src/resolver_memo/src/tests/allocation_failure.h"
#include "router/src/resolver_memo/src/tests/fake_lookup_backend.h"

namespace resolver_memo_test {
namespace {

using namespace std::chrono_literals;
using quarn_harness::resolver::CachePolicy;
using quarn_harness::resolver::ErrcResolveResult;
using resolver_memo::Entry;

// Jitter is off by default, so stored TTLs are exactly 60 s for found names and 10 s for names not
// found, and tests can compare them for equality.
std::shared_ptr<ResolverMemoConfig> config_of(uint32_t max_entries = 250,
                                              double jitter_ratio = 0.0) {
  return std::make_shared<ResolverMemoConfig>(ResolverMemoConfig{.max_entries = max_entries,
                                                                 .ttl_success = 60,
                                                                 .ttl_negative = 10,
                                                                 .jitter_ratio = jitter_ratio,
                                                                 .enabled = true});
}

// A failed result alone is not enough: the error code has to match as well, so another failure
// passed through unchanged is told apart.
bool is_host_not_found(const ResolveResult& result) {
  return !result && result.error() ==
                        quarn_harness::resolver::make_error_code(ErrcResolveResult::host_not_found);
}

// Spins (yielding) until the in-flight entry of `name` has `count` consumers.
bool wait_for_consumers(ResolverMemoStatisticsComponent& stats, const std::string& name,
                        uint64_t count) {
  // The limit turns a consumer that does not arrive into a failed assertion instead of an endless
  // loop.
  const auto deadline = std::chrono::steady_clock::now() + 30s;
  while (std::chrono::steady_clock::now() < deadline) {
    for (const auto& entry : stats.get_temporary_entries()) {
      if (entry->name == name && entry->consumers >= count) return true;
    }
    std::this_thread::yield();
  }
  return false;
}

TEST(resolver_memo, TwoCallersShareOneResolution) {
  FakeLookupBackend backend;
  backend.answer("new.example", {ip("192.0.2.1"), ip("2001:db8::1")});
  // From here on backend calls hang until release, which keeps the first lookup in flight while
  // the second arrives.
  backend.block();
  ResolverMemo memo(config_of());
  const auto stats = memo.get_statistics();

  // Both results are declared before the threads that write them, so they are still alive when the
  // jthread destructors join. The error is a placeholder that the lookups overwrite.
  ResolveResult first = stdx::unexpected(std::error_code());
  ResolveResult second = stdx::unexpected(std::error_code());
  std::jthread a([&] { first = memo.resolve_host("new.example", CachePolicy::kCached); });
  // Once the backend has been entered, thread a owns the resolution and b can only join it.
  // Without this wait either thread might come first.
  ASSERT_TRUE(backend.wait_for_calls(1));
  std::jthread b([&] { second = memo.resolve_host("new.example", CachePolicy::kCached); });
  // Releasing before b has joined could let a finish first; b would then find a stored entry and
  // count as a hit.
  ASSERT_TRUE(wait_for_consumers(*stats, "new.example", 2));
  EXPECT_EQ(stats->get_temporary_size(), 1u);
  backend.release();
  // The results are plain variables, so they may be read only after both threads have been joined.
  a.join();
  b.join();

  EXPECT_EQ(backend.calls(), 1);
  ASSERT_TRUE(first && second);
  EXPECT_EQ(first->addresses, (std::vector{ip("192.0.2.1"), ip("2001:db8::1")}));
  EXPECT_EQ(second->addresses, first->addresses);
  // Both callers count as uses, but waiting for a running resolution is not a hit: two uses, no
  // hits and one insert.
  EXPECT_EQ(stats->get_cache_used(), 2u);
  EXPECT_EQ(stats->get_cache_hits(), 0u);
  EXPECT_EQ(stats->get_cache_inserts(), 1u);
  EXPECT_EQ(stats->get_temporary_size(), 0u);
  const auto entries = stats->get_entries();
  ASSERT_EQ(entries.size(), 1u);
  // The stored entry remembers how many callers shared its resolution, here the resolving one and
  // one waiter.
  EXPECT_EQ(entries[0].single_flight, 2u);
  EXPECT_EQ(entries[0].ttl, 60s);
}

TEST(resolver_memo, HitOverwriteAndNegativePerPolicy) {
  // A hit leaves the backend at one call and raises the entry's hit count to 1. A refresh or an
  // uncached lookup makes a second call, and the stored entry is then left with 0 hits.
  const struct {
    const char* what;
    bool found;                // the backend knows the name
    CachePolicy second;        // policy of the second lookup
    int backend_calls;         // after both lookups
    uint64_t hits;             // of the stored entry afterwards
    std::chrono::seconds ttl;  // of the stored entry
  } cases[] = {
      {"hit within the TTL", true, CachePolicy::kCached, 1, 1, 60s},
      {"refresh overwrites", true, CachePolicy::kRefresh, 2, 0, 60s},
      {"uncached never reads the memo", true, CachePolicy::kUncached, 2, 0, 60s},
      {"negative hit", false, CachePolicy::kCached, 1, 1, 10s},
      {"negative refresh", false, CachePolicy::kRefresh, 2, 0, 10s},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Backend and memo are new for each case, so the counts start from zero.
    FakeLookupBackend backend;
    // The record's TTL of 3600 is far above the configured 60, and the entry is expected to get
    // 60: the configured value caps the record's.
    if (c.found) backend.answer("h", {ip("192.0.2.7")}, 3600);
    ResolverMemo memo(config_of());
    const auto stats = memo.get_statistics();

    const auto first = memo.resolve_host("h", CachePolicy::kCached);
    const auto second = memo.resolve_host("h", c.second);
    EXPECT_EQ(backend.calls(), c.backend_calls);
    // Uses are counted for each policy when the memo is called directly, the uncached one
    // included.
    EXPECT_EQ(stats->get_cache_used(), 2u);
    EXPECT_EQ(stats->get_cache_hits(), c.hits);
    if (c.found) {
      ASSERT_TRUE(first && second);
      EXPECT_EQ(second->addresses, std::vector{ip("192.0.2.7")});
      // A hit carries the entry's full TTL, not the time left.
      EXPECT_EQ(second->ttl, std::optional<uint32_t>(60));
    } else {
      EXPECT_TRUE(is_host_not_found(first));
      EXPECT_TRUE(is_host_not_found(second));
    }
    const auto entries = stats->get_entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].hits, c.hits);
    EXPECT_EQ(entries[0].ttl, c.ttl);
    // A name that was not found is kept as an entry without addresses, which is how it can give a
    // negative hit.
    EXPECT_EQ(entries[0].addresses.empty(), !c.found);
  }
}

TEST(resolver_memo, OtherFailuresReleaseAllWaitersAsHostNotFound) {
  // A backend can fail by returning an error or by throwing; in both cases the waiters must be
  // released with the same result.
  for (const bool throws : {false, true}) {
    SCOPED_TRACE(throws ? "backend throws" : "backend fails");
    FakeLookupBackend backend;
    if (throws) {
      backend.throw_for("x");
    } else {
      backend.fail("x", std::make_error_code(std::errc::connection_refused));
    }
    backend.block();
    ResolverMemo memo(config_of());
    const auto stats = memo.get_statistics();

    // Sized up front, so the threads write to separate elements and the vector does not reallocate
    // under them.
    std::vector<ResolveResult> results(3, stdx::unexpected(std::error_code()));
    std::vector<std::jthread> callers;
    callers.emplace_back([&] { results[0] = memo.resolve_host("x", CachePolicy::kCached); });
    ASSERT_TRUE(backend.wait_for_calls(1));
    // A refresh that arrives during a resolution joins it too instead of starting its own, hence
    // the single backend call below.
    callers.emplace_back([&] { results[1] = memo.resolve_host("x", CachePolicy::kRefresh); });
    callers.emplace_back([&] { results[2] = memo.resolve_host("x", CachePolicy::kCached); });
    ASSERT_TRUE(wait_for_consumers(*stats, "x", 3));
    backend.release();
    // Destroying the jthreads joins them, which makes the results readable below.
    callers.clear();

    EXPECT_EQ(backend.calls(), 1);
    // Callers see host_not_found whatever the cause, even for connection_refused or an exception.
    for (const auto& result : results) EXPECT_TRUE(is_host_not_found(result));
    // Unlike a name that does not exist, such a failure is not stored, so it cannot become a
    // negative hit.
    EXPECT_EQ(stats->get_cache_inserts(), 0u);
    EXPECT_EQ(stats->get_cache_size(), 0u);
    EXPECT_EQ(stats->get_temporary_size(), 0u);
  }
}

TEST(resolver_memo, FailedBookkeepingStillFinishesTheEntry) {
  FakeLookupBackend backend;
  backend.answer("oom", {ip("192.0.2.11")});
  // The first allocation after the backend's answer fails.
  backend.after_answer("oom", fail_next_allocation_on_this_thread);
  backend.block();
  ResolverMemo memo(config_of());
  const auto stats = memo.get_statistics();

  // The resolving caller gets the exception itself; the waiter further down gets an ordinary
  // failed result.
  std::jthread resolving(
      [&] { EXPECT_THROW(memo.resolve_host("oom", CachePolicy::kCached), std::bad_alloc); });
  ASSERT_TRUE(backend.wait_for_calls(1));
  // A future allows a wait with a time limit, which a thread's join does not.
  auto waiting = std::async(std::launch::async,
                            [&] { return memo.resolve_host("oom", CachePolicy::kCached); });
  ASSERT_TRUE(wait_for_consumers(*stats, "oom", 2));
  backend.release();

  // If the exception skipped finishing the entry, the waiter would still be blocked here.
  ASSERT_EQ(waiting.wait_for(1s), std::future_status::ready);
  EXPECT_TRUE(is_host_not_found(waiting.get()));
  resolving.join();
  EXPECT_EQ(stats->get_temporary_size(), 0u);
  EXPECT_EQ(stats->get_cache_size(), 0u);

  // The failed attempt left nothing behind under this name: the lookup reaches the backend a
  // second time and gets the address.
  const auto again = memo.resolve_host("oom", CachePolicy::kCached);
  EXPECT_EQ(backend.calls(), 2);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->addresses, std::vector{ip("192.0.2.11")});
}

TEST(resolver_memo, RecordTtlZeroIsNeverAHit) {
  FakeLookupBackend backend;
  // The third argument is the TTL of the record, which here wins over the configured 60.
  backend.answer("zero", {ip("192.0.2.9")}, 0);
  ResolverMemo memo(config_of());
  ASSERT_TRUE(memo.resolve_host("zero", CachePolicy::kCached));
  ASSERT_TRUE(memo.resolve_host("zero", CachePolicy::kCached));
  EXPECT_EQ(backend.calls(), 2);
  const auto stats = memo.get_statistics();
  EXPECT_EQ(stats->get_cache_hits(), 0u);
  // The entry is stored all the same, but with a TTL of 0 it has expired by the next lookup, so
  // both lookups reach the backend.
  ASSERT_EQ(stats->get_entries().size(), 1u);
  EXPECT_EQ(stats->get_entries()[0].ttl, 0s);
}

TEST(resolver_memo, JitteredTtlStaysWithinItsBounds) {
  FakeLookupBackend backend;
  backend.answer("j", {ip("192.0.2.3")}, 3600);
  // A ratio of 0.2 on 60 s allows 12 s either way, so TTLs from 48 to 72 s.
  ResolverMemo memo(config_of(250, 0.2));
  const auto stats = memo.get_statistics();
  // Start values outside the range, so the first draw replaces both.
  std::chrono::seconds lowest = 1000s;
  std::chrono::seconds highest = 0s;
  for (int i = 0; i < 2000; ++i) {
    // Refreshing draws a new TTL for the entry each time; cached lookups would keep returning the
    // first one.
    ASSERT_TRUE(memo.resolve_host("j", CachePolicy::kRefresh));
    const auto ttl = stats->get_entries().at(0).ttl;
    lowest = std::min(lowest, ttl);
    highest = std::max(highest, ttl);
  }
  EXPECT_GE(lowest, 48s);
  EXPECT_LE(highest, 72s);
  // 2000 draws over 25 values: both ends of the range are reached nearly surely.
  EXPECT_LT(lowest, 52s);
  // The values 69 to 72 satisfy this, four of the 25, as 48 to 51 do for the check on the lowest.
  EXPECT_GT(highest, 68s);
}

TEST(resolver_memo, FullMemoEvictsOrPurgesExpired) {
  // Shared by both passes and not reset between them, which is fine because just the time passed
  // since an insert counts.
  ManualClock clock;
  for (const bool first_expired : {false, true}) {
    SCOPED_TRACE(first_expired ? "first entry expired" : "first entry fresh");
    FakeLookupBackend backend;
    backend.answer("a", {ip("192.0.2.1")});
    backend.answer("b", {ip("192.0.2.2")});
    // Room for one entry, so storing b forces a out.
    ResolverMemo memo(config_of(1));
    const auto stats = memo.get_statistics();
    ASSERT_TRUE(memo.resolve_host("a", CachePolicy::kCached));
    if (first_expired) clock.advance(60s);
    ASSERT_TRUE(memo.resolve_host("b", CachePolicy::kCached));

    const auto entries = stats->get_entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].name, "b");
    // How a leaves depends on its age: a fresh entry counts as a drop, one whose 60 s are over
    // counts as expired, and the other counter stays at 0.
    EXPECT_EQ(stats->get_cache_drops(), first_expired ? 0u : 1u);
    EXPECT_EQ(stats->get_cache_expired(), first_expired ? 1u : 0u);
    EXPECT_EQ(stats->get_cache_inserts(), 2u);
  }
}

TEST(resolver_memo, ExpiryFollowsTheClock) {
  ManualClock clock;
  FakeLookupBackend backend;
  backend.answer("e", {ip("192.0.2.5")});
  ResolverMemo memo(config_of());
  ASSERT_TRUE(memo.resolve_host("e", CachePolicy::kCached));
  // One millisecond short of the 60 s TTL the entry is still a hit.
  clock.advance(59s + 999ms);
  ASSERT_TRUE(memo.resolve_host("e", CachePolicy::kCached));
  EXPECT_EQ(backend.calls(), 1);
  // At exactly 60 s the entry has expired. The hit just before did not extend its life, since
  // expiry runs from the insert.
  clock.advance(1ms);
  ASSERT_TRUE(memo.resolve_host("e", CachePolicy::kCached));
  EXPECT_EQ(backend.calls(), 2);
}

TEST(resolver_memo, DisabledGoesStraightToTheBackend) {
  FakeLookupBackend backend;
  backend.answer("d", {ip("192.0.2.4")});
  auto config = config_of();
  config->enabled = false;
  ResolverMemo memo(config);
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(memo.resolve_host("d", CachePolicy::kCached));
  // Failures pass through as well; with the three lookups above this makes four backend calls.
  EXPECT_FALSE(memo.resolve_host("unknown", CachePolicy::kCached));
  EXPECT_EQ(backend.calls(), 4);
  const auto stats = memo.get_statistics();
  // A disabled memo does not count its lookups, not even as uses.
  EXPECT_EQ(stats->get_cache_used() + stats->get_cache_hits() + stats->get_cache_inserts() +
                stats->get_cache_size(),
            0u);
}

TEST(resolver_memo, RegistryRoutesPoliciesAndTheBackend) {
  FakeLookupBackend backend;
  backend.answer("r", {ip("192.0.2.8")});
  auto& registry = quarn_harness::resolver::Registry::get_instance();
  // The registry is shared by the process, so the test clears it before use and again at the end,
  // where it would otherwise keep the memo registered for later tests.
  registry.clear();
  auto memo = std::make_shared<ResolverMemo>(config_of());
  registry.set(CachePolicy::kCached, memo);
  ASSERT_TRUE(quarn_harness::resolver::resolve_host("r", CachePolicy::kCached));
  ASSERT_TRUE(quarn_harness::resolver::resolve_host("r", CachePolicy::kCached));
  ASSERT_TRUE(quarn_harness::resolver::resolve_host("r", CachePolicy::kUncached));
  // No resolver for policy 2: the backend answers.
  ASSERT_TRUE(quarn_harness::resolver::resolve_host("r", CachePolicy::kRefresh));
  // Of the four lookups just the second is answered by the memo. The first misses, and the
  // uncached and refresh lookups go to the backend, which makes three calls.
  EXPECT_EQ(backend.calls(), 3);
  EXPECT_EQ(memo->get_statistics()->get_cache_hits(), 1u);
  registry.clear();
  EXPECT_EQ(registry.get(CachePolicy::kCached), nullptr);
}

TEST(resolver_memo, LruTemplate) {
  using Lru = quarn_harness::utility::cache::policy::Lru::AlgorithmDynamic<std::string>;
  quarn_harness::utility::cache::Cache<std::string, int, Lru> cache(2);
  // Copies the keys from most to least recently used, so each check below reads as a list with the
  // next victim at its end.
  const auto order = [&cache] {
    return std::vector<std::string>(cache.policy().order.begin(), cache.policy().order.end());
  };

  // set_impl returns a pointer to the stored value, so the caller needs no second lookup.
  EXPECT_EQ(*cache.set_impl("a", 1), 1);
  EXPECT_EQ(*cache.set_impl("b", 2), 2);
  EXPECT_EQ(order(), (std::vector<std::string>{"b", "a"}));

  // Overwriting keeps the key, moves it to the front.
  EXPECT_EQ(*cache.set_impl("a", 10), 10);
  EXPECT_EQ(order(), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(*cache.find("a"), 10);

  // A new key in a full memo evicts the least recent one.
  cache.set_impl("c", 3);
  EXPECT_EQ(order(), (std::vector<std::string>{"c", "a"}));
  EXPECT_EQ(cache.find("b"), nullptr);
  // The policy keeps the victim's key after the entry itself is gone.
  EXPECT_EQ(cache.policy().evicted_key, "b");
  EXPECT_EQ(cache.size(), 2u);

  // access is a no-op at the front, and moves a key from further back.
  cache.policy().access("c");
  EXPECT_EQ(order(), (std::vector<std::string>{"c", "a"}));
  cache.policy().access("a");
  EXPECT_EQ(order(), (std::vector<std::string>{"a", "c"}));

  // push into a memo that is not full leaves the out-pointer alone.
  Lru policy(3);
  const std::string* evicted = nullptr;
  policy.push("x", &evicted);
  EXPECT_EQ(evicted, nullptr);
  policy.push("y", &evicted);
  policy.push("z", &evicted);
  policy.push("w", &evicted);
  ASSERT_NE(evicted, nullptr);
  EXPECT_EQ(*evicted, "x");
  // The out-pointer refers to the policy's own member, not to a copy, so it must not be used after
  // the policy is gone.
  EXPECT_EQ(evicted, &policy.evicted_key);

  // Erasing removes the key from the stored values and from the order; a key left behind in the
  // order would later be picked as a victim.
  cache.erase("a");
  EXPECT_EQ(order(), (std::vector<std::string>{"c"}));
  EXPECT_EQ(cache.size(), 1u);
}

TEST(resolver_memo, ComponentBeforeAndAfterPublishing) {
  // A local component rather than the shared instance, so that it surely has nothing published
  // yet.
  ResolverMemoComponent component;
  const auto empty = component.get_configuration();
  EXPECT_EQ(empty.max_entries + empty.ttl_success + empty.ttl_negative, 0u);
  EXPECT_EQ(empty.jitter_ratio, 0.0);
  EXPECT_FALSE(empty.enabled);
  EXPECT_TRUE(component.get_entries().empty());
  EXPECT_TRUE(component.get_temporary_entries().empty());
  // The getters have to work without a statistics source and report zero instead of dereferencing
  // a missing one.
  EXPECT_EQ(component.get_cache_hits() + component.get_cache_size() +
                component.get_cache_inserts() + component.get_cache_drops() +
                component.get_cache_used() + component.get_cache_expired() +
                component.get_temporary_size(),
            0u);

  FakeLookupBackend backend;
  backend.answer("p", {ip("192.0.2.6")});
  auto memo = std::make_unique<ResolverMemo>(config_of());
  // A weak pointer, so the test can watch the lifetime of the statistics without extending it.
  std::weak_ptr<ResolverMemoStatisticsComponent> first = memo->get_statistics();
  component.set_statistics(memo->get_statistics());
  // Configuration and statistics are published separately: the component reports 7 although the
  // memo itself was built with 250.
  component.set_configuration(*config_of(7));
  ASSERT_TRUE(memo->resolve_host("p", CachePolicy::kCached));
  EXPECT_EQ(component.get_configuration().max_entries, 7u);
  EXPECT_EQ(component.get_cache_used(), 1u);

  // A copy of the entries does not follow later changes.
  const auto copy = component.get_entries();
  ASSERT_TRUE(memo->resolve_host("p", CachePolicy::kCached));
  EXPECT_EQ(copy.at(0).hits, 0u);
  EXPECT_EQ(component.get_entries().at(0).hits, 1u);

  // Replacing the source releases the previous one.
  memo.reset();
  // The memo is gone, but the component shares ownership of the statistics and keeps them
  // readable.
  EXPECT_FALSE(first.expired());
  // The temporary memo is destroyed at the end of this statement; its statistics live on in the
  // component, with counters that start at 0.
  component.set_statistics(ResolverMemo(config_of()).get_statistics());
  EXPECT_TRUE(first.expired());
  EXPECT_EQ(component.get_cache_used(), 0u);
}

TEST(resolver_memo, TemporaryEntriesShowConsumersLive) {
  FakeLookupBackend backend;
  backend.answer("slow", {ip("192.0.2.10")});
  backend.block();
  ResolverMemo memo(config_of());
  ResolverMemoComponent component;
  component.set_statistics(memo.get_statistics());

  std::jthread first([&] { (void)memo.resolve_host("slow", CachePolicy::kCached); });
  ASSERT_TRUE(backend.wait_for_calls(1));
  // Finished entries are handed out as copies, but in-flight ones through pointers to the live
  // objects, so this one vector shows later changes.
  const auto in_flight = component.get_temporary_entries();
  ASSERT_EQ(in_flight.size(), 1u);
  EXPECT_EQ(in_flight[0]->consumers, 1u);
  std::jthread second([&] { (void)memo.resolve_host("slow", CachePolicy::kCached); });
  const auto deadline = std::chrono::steady_clock::now() + 30s;
  // Reads the same pointer again and again without fetching a new list; the count can change only
  // because the entry is shared.
  while (in_flight[0]->consumers < 2 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::yield();
  }
  EXPECT_EQ(in_flight[0]->consumers, 2u);
  // Has to happen before the scope ends, since the jthread destructors wait for both lookups and
  // would hang on a blocked backend.
  backend.release();
}

}  // namespace
}  // namespace resolver_memo_test
