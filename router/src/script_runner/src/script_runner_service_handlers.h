// ServiceHandlers: the runtime of one service: its CommonContext (isolate and engine), the
// ContextPool over it and at most one debug context. It turns the service's memory setting
// into the isolate's maximum heap, and tears itself down on a thread of its own.
//
// Threads: the component calls it under its mutex; the teardown thread ("Jit-TearDown")
// touches only the debug context, the pool and the common context, after the component
// stopped calling.

#ifndef ROUTER_SRC_SCRIPT_RUNNER_SRC_SCRIPT_RUNNER_SERVICE_HANDLERS_H_
#define ROUTER_SRC_SCRIPT_RUNNER_SRC_SCRIPT_RUNNER_SERVICE_HANDLERS_H_

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "script_runner_common_context.h"
#include "script_runner_context_factory.h"
#include "script_runner_context_pool.h"
#include "script_runner_debug_context_handle.h"
#include "script_runner_interface.h"

namespace script_runner {

inline constexpr const char* k_fatal_error_prevents_usage =
    "A fatal error prevents the usage of scripting endpoints";
inline constexpr const char* k_fatal_error_initializing = "Got fatal error initializing VorelVM";

class ServiceHandlers : public IServiceHandlers {
 public:
  // What a service reads of its surroundings.
  struct Surroundings {
    // The machine's physical memory in bytes; 0 when unknown.
    std::function<std::uint64_t()> physical_memory;
    // Now, for the idle time.
    std::function<std::chrono::system_clock::time_point()> now;
    // The maker of the service's contexts over its common context.
    std::function<std::shared_ptr<IContextFactory>(CommonContext*)> contexts;
  };

  // The machine's memory, the system clock and JavaScript contexts.
  [[nodiscard]] static Surroundings default_surroundings();

  ServiceHandlers(const ServiceHandlerConfig& config,
                  Surroundings surroundings = default_surroundings());
  // The configuration (and surroundings) only, as for a new service.
  ServiceHandlers(const ServiceHandlers& other);
  ServiceHandlers& operator=(const ServiceHandlers&) = delete;
  // Joins the teardown thread, or tears down here when none ran.
  ~ServiceHandlers() override;

  std::shared_ptr<IContextHandle> get_context(const std::string& debug_port) override;
  void release_debug_context() override;
  bool init() override;
  std::string error() override { return m_error; }
  void teardown() override;
  [[nodiscard]] std::uint64_t idle_time() const override;
  [[nodiscard]] std::uint64_t memory_units() const override;
  // A share of the RAM budget: below 256 MB it is raised to 256 MB.
  void set_max_heap_size(std::uint64_t megabytes) override;

  // Nothing before init or after teardown.
  [[nodiscard]] std::optional<PoolCounts> pool_counts() const;
  // Whether the teardown thread has finished.
  [[nodiscard]] bool teardown_finished() const { return m_teardown_finished; }
  // The service's reference to its debug context, which it gives up.
  std::shared_ptr<IContextHandle> take_debug_context();

 private:
  void init_common_context();
  void do_tear_down();
  void tear_down_runtime();

  ServiceHandlerConfig m_config;
  bool m_heap_from_budget = false;
  Surroundings m_surroundings;
  std::unique_ptr<CommonContext> m_common_context;
  std::shared_ptr<IContextFactory> m_contexts;
  std::shared_ptr<DebugContextHandle> m_debug_context;
  std::shared_ptr<ContextPool> m_pool;
  std::chrono::system_clock::time_point m_last_access{};
  std::string m_error;
  std::atomic<bool> m_teardown_finished{false};
  std::unique_ptr<std::thread> m_teardown_thread;  // "Jit-TearDown"
};

}  // namespace script_runner

#endif  // ROUTER_SRC_SCRIPT_RUNNER_SRC_SCRIPT_RUNNER_SERVICE_HANDLERS_H_
