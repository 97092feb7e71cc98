/*
 * Turns each configured service into a ScriptService behind a path of the REST layer and keeps it
 * there until the plugin has to stop. init reads the settings into g_services, start builds
 * services and paths from them and then blocks in wait_for_stop, and deinit empties the settings.
 * The paths have to go before the services are closed, which the order of the locals in start
 * ensures.
 */
#include "router/src/rest_service/rest_service_plugin.h"

#include <memory>
#include <vector>

#include "router/harness/logging.h"
#include "router/harness/plugin_func_env.h"
#include "router/harness/scoped_callback.h"
#include "router/src/rest_api/rest_api_component.h"
#include "router/src/rest_api/rest_api_component_path.h"
#include "router/src/rest_service/rest_service_config.h"
#include "router/src/rest_service/rest_service_handler.h"
#include "router/src/rest_service/rest_service_path.h"
#include "router/src/rest_service/script_service.h"
#include "router/src/rest_service/service_database.h"

namespace {

using quarn_harness::PluginFuncEnv;
using rest_service::ScriptService;

constexpr const char* kLogDomain = "rest_service";

// Written by init, read by start (the loader runs them one after the other).
std::vector<rest_service::ServiceSettings> g_services;

void init(PluginFuncEnv* env) {
  const auto* info = quarn_harness::get_app_info(env);
  if (info == nullptr || info->config == nullptr) return;
  try {
    g_services = rest_service::read_service_settings(*info->config);
  } catch (...) {
    quarn_harness::set_error_from_current_exception(env);
  }
}

void start(PluginFuncEnv* env) {
  // Ownership is shared with the handlers: this list keeps each service alive for close() after
  // its handler has gone with the path.
  std::vector<std::shared_ptr<ScriptService>> services;
  // Declared before the paths, so that it runs after they are gone, also when starting
  // fails half-way: no request reaches a closed service.
  const quarn_harness::ScopedCallback close_services([&services] {
    for (const auto& service : services) service->close();
  });
  std::vector<std::unique_ptr<RestApiComponentPath>> paths;

  auto& component = RestApiComponent::get_instance();
  for (const auto& settings : g_services) {
    // Runs before the path exists, so the first request already finds the file prepared.
    rest_service::prepare_service_database(settings.database);
    if (settings.require_realm.empty()) {
      quarn_harness::logging::log_warning(
          kLogDomain, "require_realm is empty: the service %s is served without authentication",
          settings.id.c_str());
    }
    auto service = std::make_shared<ScriptService>(settings);
    // Listed before its path is made, so that the service is closed even if making the path
    // throws. The copy has to come before the std::move below.
    services.push_back(service);
    paths.push_back(std::make_unique<RestApiComponentPath>(
        component, rest_service::service_path_regex(settings.path),
        std::make_unique<rest_service::RestServiceHandler>(std::move(service))));
  }

  // Readiness is reported only once all paths are registered.
  quarn_harness::on_service_ready(env);
  quarn_harness::wait_for_stop(env, 0);
  // Takes the paths away while the services are still open; close_services runs afterwards, as the
  // function returns.
  paths.clear();
}

void deinit(PluginFuncEnv* /*env*/) { g_services.clear(); }

const char* const kRequired[] = {"rest_api", "script_runner"};
const char* const kSupportedOptions[] = {"path",     "module_folder", "module",
                                         "object",   "function",      "database",
                                         "timeout_ms", "max_heap_size", "require_realm"};

}  // namespace

// stop is null because start itself waits for the end and tears down; declares_readiness goes with
// its on_service_ready call.
const quarn_harness::Plugin harness_plugin_rest_service = {
    .abi_version = quarn_harness::kPluginAbiVersion,
    .arch_descriptor = "x86_64/Linux/*",
    .brief = "REST_SERVICE",
    .plugin_version = 1,
    .requires_length = std::size(kRequired),
    .requires_plugins = kRequired,
    .conflicts_length = 0,
    .conflicts_plugins = nullptr,
    .init = init,
    .deinit = deinit,
    .start = start,
    .stop = nullptr,
    .declares_readiness = true,
    .supported_options_length = std::size(kSupportedOptions),
    .supported_options = kSupportedOptions,
    .expose_configuration = nullptr,
};
