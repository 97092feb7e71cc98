// A plugin for the loader's tests, built several times under different names. It logs
// each entry point in the domain "probe" and takes its behaviour from its section:
//   init_error=TEXT   init reports TEXT as a configuration error
//   start_throws=TEXT start throws std::runtime_error(TEXT)
//   stop_throws=TEXT  stop throws std::runtime_error(TEXT)

#include <stdexcept>
#include <string>

#include "router/harness/config.h"
#include "router/harness/logging.h"
#include "router/harness/plugin.h"
#include "router/harness/plugin_func_env.h"

// Two steps are needed because # does not expand its argument. With PROBE_NAME defined as
// probe_base, PROBE_STRINGIFY gives "probe_base", while PROBE_STRINGIFY2 alone would give
// "PROBE_NAME".
#define PROBE_STRINGIFY2(x) #x
#define PROBE_STRINGIFY(x) PROBE_STRINGIFY2(x)
// ## needs the same detour. The result, such as harness_plugin_probe_base, gives each build its
// own symbol.
#define PROBE_RECORD2(name) harness_plugin_##name
#define PROBE_RECORD(name) PROBE_RECORD2(name)

namespace {

using namespace quarn_harness;

constexpr const char* kName = PROBE_STRINGIFY(PROBE_NAME);

// Searches every section with this plugin's name, whatever its key; the first that yields a value
// wins.
std::optional<std::string> option(PluginFuncEnv* env, const char* name) {
  const AppInfo* info = get_app_info(env);
  if (info == nullptr || info->config == nullptr) return std::nullopt;
  for (const ConfigSection* section : info->config->sections()) {
    if (section->name == kName) {
      if (auto value = section->get(name)) return value;
    }
  }
  return std::nullopt;
}

void init(PluginFuncEnv* env) {
  logging::log_info("probe", "init %s", kName);
  if (const auto error = option(env, "init_error")) {
    // Passed through "%s" so that a percent sign in the text is not taken as a format.
    set_error(env, ErrorType::kConfigInvalidArgument, "%s", error->c_str());
  }
}

void start(PluginFuncEnv* env) {
  logging::log_info("probe", "start %s", kName);
  if (const auto text = option(env, "start_throws")) throw std::runtime_error(*text);
  if (PROBE_READY) {
    logging::log_info("probe", "ready %s", kName);
    on_service_ready(env);
  }
  // Keeps start running until a stop is requested, so the line below marks the end of start and
  // not the call of stop().
  wait_for_stop(env, 0);
  logging::log_info("probe", "stop %s", kName);
}

void stop(PluginFuncEnv* env) {
  if (const auto text = option(env, "stop_throws")) throw std::runtime_error(*text);
}

void deinit(PluginFuncEnv*) { logging::log_info("probe", "deinit %s", kName); }

// The tests load probes without a [logger] section, so "logger" must be satisfied without one.
const char* const kRequires[] = {"logger", PROBE_REQUIRES};
const char* const kSupportedOptions[] = {"init_error", "start_throws", "stop_throws"};

}  // namespace

QUARN_PLUGIN_EXPORT const Plugin PROBE_RECORD(PROBE_NAME) = {
    .abi_version = PROBE_ABI,
    .arch_descriptor = "probe",
    .brief = kName,
    .plugin_version = 1,
    .requires_length = sizeof kRequires / sizeof kRequires[0],
    .requires_plugins = kRequires,
    .conflicts_length = 0,
    .conflicts_plugins = nullptr,
    .init = init,
    .deinit = deinit,
    .start = start,
    .stop = stop,
    .declares_readiness = PROBE_READY != 0,
    .supported_options_length = sizeof kSupportedOptions / sizeof kSupportedOptions[0],
    .supported_options = kSupportedOptions,
    .expose_configuration = nullptr,
};
