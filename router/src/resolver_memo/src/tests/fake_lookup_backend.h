// Test doubles for the host-name cache: a lookup backend whose answers, failures and
// blocking the test controls, and a clock the test moves by hand.

#ifndef ROUTER_SRC_RESOLVER_MEMO_SRC_TESTS_FAKE_LOOKUP_BACKEND_H_
#define ROUTER_SRC_RESOLVER_MEMO_SRC_TESTS_FAKE_LOOKUP_BACKEND_H_

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "router/harness/resolver.h"
#include "router/src/resolver_memo/src/resolver_memo_clock.h"

namespace resolver_memo_test {

using quarn_harness::resolver::ResolvedAddresses;
using quarn_harness::resolver::ResolveResult;

inline net::ip::address ip(const char* text) { return *net::ip::address::from_string(text); }

// Installed as the lookup backend for its lifetime. Unknown names are not found.
class FakeLookupBackend {
 public:
  FakeLookupBackend()
      : previous_(quarn_harness::resolver::set_lookup_backend(
            [this](const std::string& name) { return lookup(name); })) {}
  ~FakeLookupBackend() {
    release();
    quarn_harness::resolver::set_lookup_backend(previous_);
  }

  void answer(const std::string& name, std::vector<net::ip::address> addresses,
              std::optional<uint32_t> ttl = std::nullopt) {
    std::lock_guard lock(mutex_);
    answers_.insert_or_assign(name, ResolveResult(ResolvedAddresses{std::move(addresses), ttl}));
  }
  void fail(const std::string& name, std::error_code error) {
    std::lock_guard lock(mutex_);
    answers_.insert_or_assign(name, ResolveResult(stdx::unexpected(error)));
  }
  void throw_for(const std::string& name) {
    std::lock_guard lock(mutex_);
    throwing_ = name;
  }
  // Runs `action` once, on the resolving thread, when the answer for `name` is ready.
  void after_answer(const std::string& name, std::function<void()> action) {
    std::lock_guard lock(mutex_);
    after_answer_name_ = name;
    after_answer_ = std::move(action);
  }

  // Lookups wait inside the backend until release().
  void block() {
    std::lock_guard lock(mutex_);
    blocked_ = true;
  }
  void release() {
    std::lock_guard lock(mutex_);
    blocked_ = false;
    changed_.notify_all();
  }
  // Waits until `count` lookups have entered the backend.
  bool wait_for_calls(int count) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(30), [&] { return calls_ >= count; });
  }
  int calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
  }

 private:
  ResolveResult lookup(const std::string& name) {
    std::unique_lock lock(mutex_);
    ++calls_;
    changed_.notify_all();
    changed_.wait(lock, [this] { return !blocked_; });
    if (name == throwing_) throw std::runtime_error("backend exploded");
    const auto it = answers_.find(name);
    ResolveResult result = stdx::unexpected(quarn_harness::resolver::make_error_code(
        quarn_harness::resolver::ErrcResolveResult::host_not_found));
    if (it != answers_.end()) result = it->second;
    if (after_answer_ && name == after_answer_name_) std::exchange(after_answer_, nullptr)();
    return result;
  }

  quarn_harness::resolver::LookupBackend previous_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::map<std::string, ResolveResult> answers_;
  std::string throwing_;
  std::string after_answer_name_;
  std::function<void()> after_answer_;
  bool blocked_ = false;
  int calls_ = 0;
};

// Replaces the cache's clock for its lifetime; time moves only through advance().
class ManualClock {
 public:
  ManualClock() : previous_(resolver_memo::set_now_function(&ManualClock::now)) {
    offset_ns() = std::chrono::nanoseconds(std::chrono::hours(24)).count();
  }
  ~ManualClock() { resolver_memo::set_now_function(previous_); }

  static resolver_memo::Clock::time_point now() {
    return resolver_memo::Clock::time_point(std::chrono::nanoseconds(offset_ns().load()));
  }
  void advance(std::chrono::nanoseconds by) { offset_ns() += by.count(); }

 private:
  static std::atomic<int64_t>& offset_ns() {
    static std::atomic<int64_t> offset{0};
    return offset;
  }
  resolver_memo::NowFunction previous_;
};

}  // namespace resolver_memo_test

#endif  // ROUTER_SRC_RESOLVER_MEMO_SRC_TESTS_FAKE_LOOKUP_BACKEND_H_
