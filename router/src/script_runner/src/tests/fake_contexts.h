// Contexts without an engine for the pool's and the component's own logic: a context whose
// state the test sets, a factory over them with an adjustable heap use, and a record of
// what happened to each context that tests can wait on.

#ifndef ROUTER_SRC_SCRIPT_RUNNER_SRC_TESTS_FAKE_CONTEXTS_H_
#define ROUTER_SRC_SCRIPT_RUNNER_SRC_TESTS_FAKE_CONTEXTS_H_

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "script_runner_context_factory.h"
#include "script_runner_interface.h"

namespace script_runner::test {

// What happened to the contexts of one factory.
class ContextRecord {
 public:
  void add_deleted(std::uint64_t id);
  void add_terminated(std::uint64_t id);
  [[nodiscard]] bool deleted(std::uint64_t id) const;
  [[nodiscard]] bool terminated(std::uint64_t id) const;
  // Whether the context was deleted within the limit.
  bool wait_deleted(std::uint64_t id,
                    std::chrono::milliseconds limit = std::chrono::seconds(30)) const;

 private:
  mutable std::mutex m_mutex;
  mutable std::condition_variable m_changed;
  std::set<std::uint64_t> m_deleted;
  std::set<std::uint64_t> m_terminated;
};

class FakeContext : public IContext {
 public:
  enum class State { Idle, Busy, Stopped };

  FakeContext(std::uint64_t id, ContextRecord* record, std::chrono::milliseconds grace);
  ~FakeContext() override;

  std::string execute(const std::string& module, const std::string& object,
                      const std::string& function, const std::vector<shcore::Value>& parameters,
                      int timeout_ms, ResultType result_type,
                      const GlobalCallbacks& callbacks) override;
  // Waits up to the grace period while busy.
  bool wait_for_idle() override;
  bool is_idle() override;
  std::uint64_t id() override { return m_id; }

  void set_state(State state);
  // A terminated busy context becomes idle when `ends` is set.
  void terminate(bool ends);
  [[nodiscard]] State state();

 private:
  std::uint64_t m_id;
  ContextRecord* m_record;
  std::chrono::milliseconds m_grace;
  std::mutex m_mutex;
  std::condition_variable m_changed;
  State m_state = State::Idle;
};

class FakeContextFactory : public IContextFactory {
 public:
  struct Settings {
    std::chrono::milliseconds grace{std::chrono::seconds(5)};
    std::atomic<double> heap_usage_percent{0.0};
    std::atomic<bool> fail_create{false};
    std::atomic<bool> fail_terminate{false};
    // Whether a terminated busy context ends its script.
    std::atomic<bool> terminate_ends{true};
    ContextRecord record;
    std::atomic<int> debug_contexts{0};
  };

  explicit FakeContextFactory(Settings* settings) : m_settings(settings) {}

  std::unique_ptr<IContext> create(std::uint64_t id) override;
  std::unique_ptr<IContext> create_debug(const std::string& debug_port) override;
  double heap_usage_percent() override { return m_settings->heap_usage_percent; }
  void terminate(IContext* context) override;
  void stop(IContext* context) override;

 private:
  Settings* m_settings;
};

inline FakeContext& fake(IContext* context) { return *dynamic_cast<FakeContext*>(context); }

}  // namespace script_runner::test

#endif  // ROUTER_SRC_SCRIPT_RUNNER_SRC_TESTS_FAKE_CONTEXTS_H_
