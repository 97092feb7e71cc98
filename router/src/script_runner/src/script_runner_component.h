// ScriptRunnerComponent: the process-wide entry through which the caller runs JavaScript.
// It keeps one runtime per service, hands out the services' contexts, applies the global
// memory and idle settings, and rebuilds the services whenever one is added or reset or
// the settings change, so that the RAM budget is split over the services that stay.
//
// Any thread may call it. One mutex serialises every request and rebuild; it is the
// outermost lock of the executor (a pool's mutex comes after it). Teardowns run on the
// services' own threads and never take it.

#ifndef ROUTER_SRC_SCRIPT_RUNNER_SRC_SCRIPT_RUNNER_COMPONENT_H_
#define ROUTER_SRC_SCRIPT_RUNNER_SRC_SCRIPT_RUNNER_COMPONENT_H_

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "script_runner_export.h"
#include "script_runner_global_settings.h"
#include "script_runner_interface.h"
#include "script_runner_service_factory.h"

namespace script_runner {

inline constexpr const char* k_no_service_error = "error to go below..., needed?";

class SCRIPT_RUNNER_EXPORT ScriptRunnerComponent {
 public:
  // The process's component, made on first use. Its services are torn down at process exit,
  // before the engine's own statics go.
  static ScriptRunnerComponent& get_instance();

  // A component of its own over `factory`; `on_first_start` runs once, after the first
  // service has started.
  explicit ScriptRunnerComponent(std::unique_ptr<IServiceFactory> factory,
                                 std::function<void()> on_first_start = {});
  ~ScriptRunnerComponent();
  ScriptRunnerComponent(const ScriptRunnerComponent&) = delete;
  ScriptRunnerComponent& operator=(const ScriptRunnerComponent&) = delete;

  // A context of the service, started (or restarted, with `reset`) from `config` when
  // needed; a pooled one for an empty debug port. Throws std::runtime_error with the
  // service's start error when it cannot start after two attempts.
  std::shared_ptr<IContextHandle> get_context(const std::string& service_id,
                                              const ServiceHandlerConfig& config,
                                              const std::string& debug_port, bool reset);
  // Tears the service down and forgets it; returns once it is gone.
  void delete_context(const std::string& service_id);
  // Drops the service's debug context.
  void stop_debug_context(const std::string& service_id);
  // The contexts of the running service's pool; nothing for a service that does not run.
  [[nodiscard]] std::optional<PoolCounts> pool_counts(const std::string& service_id);
  // Applies {"scriptRunner": {"maximumRamUsage": MB, "maximumIdleTime": s}}; changed
  // settings rebuild every service.
  void update_global_config(const std::string& json_text);

  // Tears down every service and waits until all are gone.
  void tear_down_services();

 private:
  std::shared_ptr<IContextHandle> find_or_start(const std::string& service_id,
                                                const ServiceHandlerConfig& config,
                                                const std::string& debug_port, bool rebuild);
  // The rebuild; with the mutex held.
  void update_active_contexts(std::pair<std::string, std::shared_ptr<IServiceHandlers>> new_service);
  void drop_finished_retired_services();

  std::unique_ptr<IServiceFactory> m_factory;
  std::function<void()> m_on_first_start;
  std::mutex m_mutex;
  GlobalSettings m_settings;
  std::unordered_map<std::string, std::shared_ptr<IServiceHandlers>> m_services;
  // The first failed start of each service id; never replaced.
  std::unordered_map<std::string, std::string> m_service_errors;
  // Torn down by a rebuild and still tearing down.
  std::vector<std::shared_ptr<IServiceHandlers>> m_retired_services;
};

}  // namespace script_runner

#endif  // ROUTER_SRC_SCRIPT_RUNNER_SRC_SCRIPT_RUNNER_COMPONENT_H_
