// The rest_api plugin: serves the REST component's paths and its OpenAPI document over
// HTTP on the [http_server] address (127.0.0.1 unless configured) and port.

#include <optional>
#include <stdexcept>

#include "router/harness/logging.h"
#include "router/harness/plugin.h"
#include "router/harness/plugin_func_env.h"
#include "router/src/rest_api/platform/http_server.h"
#include "router/src/rest_api/rest_api_component.h"
#include "router/src/rest_api/rest_api_config.h"

// A const object at namespace scope has internal linkage by default; this earlier declaration
// gives the definition at the end the linkage that the loader needs to find it.
QUARN_PLUGIN_EXPORT const quarn_harness::Plugin harness_plugin_rest_api;

namespace {

using quarn_harness::PluginFuncEnv;

constexpr const char* kLogDomain = "rest_api";

// Written by init, read by start (the loader runs them one after the other).
std::optional<rest_api::RestApiSettings> g_settings;

void init(PluginFuncEnv* env) {
  const auto* info = quarn_harness::get_app_info(env);
  // Without a configuration g_settings stays empty, and start then returns without opening a
  // server.
  if (info == nullptr || info->config == nullptr) return;
  try {
    g_settings = rest_api::read_rest_api_settings(*info->config);
    RestApiComponent::get_instance().configure(g_settings->base_path, g_settings->require_realm,
                                               g_settings->realms);
  } catch (...) {
    quarn_harness::set_error_from_current_exception(env);
  }
}

void start(PluginFuncEnv* env) {
  if (!g_settings) return;
  auto& component = RestApiComponent::get_instance();
  // The server lives on this function's stack and its callback refers to the component singleton,
  // so start must not return while requests are being served.
  rest_api::platform::HttpServer server(
      [&component](HttpRequest& request) { component.handle_request(request); },
      g_settings->server);
  // Binding comes before the log line because port 0 lets the system choose, and only
  // server.port() then tells the real number.
  server.bind(g_settings->bind_address, g_settings->port);
  quarn_harness::logging::log_info(kLogDomain, "listening on %s:%u",
                                   g_settings->bind_address.c_str(), server.port());
  // The OpenAPI document is built before the server starts, so the first request served can
  // already get it.
  component.build_spec();
  server.start();
  // Readiness is reported only once the server has started. The thread then stays in the wait
  // until the plugin is told to stop, and shuts the server down itself.
  quarn_harness::on_service_ready(env);
  quarn_harness::wait_for_stop(env, 0);
  server.stop();
}

// Resets the component before dropping the settings it was configured from.
void deinit(PluginFuncEnv* /*env*/) {
  RestApiComponent::get_instance().reset();
  g_settings.reset();
}

const char* const kRequired[] = {"logger", "io"};
const char* const kSupportedOptions[] = {"base_path", "require_realm"};

}  // namespace

// The stop entry is null because start does its own waiting and stopping; declares_readiness
// matches its call of on_service_ready.
const quarn_harness::Plugin harness_plugin_rest_api = {
    .abi_version = quarn_harness::kPluginAbiVersion,
    .arch_descriptor = "x86_64/Linux/*",
    .brief = "REST_API",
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
