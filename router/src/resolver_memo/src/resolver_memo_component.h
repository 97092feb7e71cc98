// The process-wide meeting point of the two cache plugins: resolver_memo publishes its
// accepted configuration and its cache's statistics here, rest_resolver_memo reads them.
// Also the records that cross between the plugins.
//
// Thread-safety: readers take the component's lock shared, the setters exclusive; the
// statistics source runs under the shared lock and takes its own cache lock after it.

#ifndef ROUTER_SRC_RESOLVER_MEMO_SRC_RESOLVER_MEMO_COMPONENT_H_
#define ROUTER_SRC_RESOLVER_MEMO_SRC_RESOLVER_MEMO_COMPONENT_H_

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <vector>

#include "router/harness/ip_address.h"
#include "router/src/resolver_memo/src/resolver_memo_clock.h"
#include "router/src/resolver_memo/src/resolver_memo_export.h"

struct ResolverMemoConfig {
  uint32_t max_entries = 0;
  uint32_t ttl_success = 0;   // seconds: the TTL ceiling for resolved addresses
  uint32_t ttl_negative = 0;  // seconds: the TTL of host-not-found answers
  double jitter_ratio = 0;
  bool enabled = false;
};

namespace resolver_memo {

// A cached resolution; an empty address list is a host-not-found answer.
struct RESOLVER_MEMO_EXPORT Entry {
  Entry() = default;
  explicit Entry(std::string entry_name) : name(std::move(entry_name)) {}
  Entry(const Entry& other);
  Entry& operator=(const Entry& other);

  std::string name;
  std::vector<net::ip::address> addresses;
  std::chrono::seconds ttl{0};
  Clock::time_point created{};
  std::atomic<uint64_t> hits{0};
  std::atomic<uint64_t> single_flight{0};
};

// A resolution in flight, shared by every caller that waits for it.
struct RESOLVER_MEMO_EXPORT TemporaryEntry : Entry {
  enum State : int { kNew = 0, kResolving = 1, kFinished = 2 };

  explicit TemporaryEntry(std::string entry_name);
  TemporaryEntry(const TemporaryEntry&) = delete;
  TemporaryEntry& operator=(const TemporaryEntry&) = delete;

  int state = kNew;  // guarded by mutex; cond is notified at every change
  std::mutex mutex;
  std::condition_variable cond;
  std::atomic<uint64_t> consumers{1};
  Clock::time_point started;
};

}  // namespace resolver_memo

class RESOLVER_MEMO_EXPORT ResolverMemoStatisticsComponent {
 public:
  virtual ~ResolverMemoStatisticsComponent();

  virtual std::vector<resolver_memo::Entry> get_entries() = 0;
  virtual std::vector<std::shared_ptr<resolver_memo::TemporaryEntry>> get_temporary_entries() = 0;
  virtual uint64_t get_temporary_size() = 0;
  virtual uint64_t get_cache_hits() = 0;
  virtual uint64_t get_cache_size() = 0;
  virtual uint64_t get_cache_inserts() = 0;
  virtual uint64_t get_cache_drops() = 0;
  virtual uint64_t get_cache_used() = 0;
  virtual uint64_t get_cache_expired() = 0;
};

class RESOLVER_MEMO_EXPORT ResolverMemoComponent {
 public:
  // Built on first use; lives until the process ends.
  static ResolverMemoComponent& get_instance();

  ResolverMemoComponent();
  ~ResolverMemoComponent();
  ResolverMemoComponent(const ResolverMemoComponent&) = delete;
  ResolverMemoComponent& operator=(const ResolverMemoComponent&) = delete;

  [[nodiscard]] ResolverMemoConfig get_configuration() const;
  void set_configuration(const ResolverMemoConfig& config);
  void set_statistics(const std::shared_ptr<ResolverMemoStatisticsComponent>& statistics);

  // The source's answers, or empty lists and zeros before a source is published.
  std::vector<resolver_memo::Entry> get_entries();
  std::vector<std::shared_ptr<resolver_memo::TemporaryEntry>> get_temporary_entries();
  uint64_t get_cache_hits();
  uint64_t get_cache_size();
  uint64_t get_cache_inserts();
  uint64_t get_cache_drops();
  uint64_t get_cache_used();
  uint64_t get_cache_expired();
  uint64_t get_temporary_size();

 private:
  ResolverMemoConfig config;
  mutable std::shared_mutex config_mutex;
  std::shared_ptr<ResolverMemoStatisticsComponent> statistics;
};

#endif  // ROUTER_SRC_RESOLVER_MEMO_SRC_RESOLVER_MEMO_COMPONENT_H_
