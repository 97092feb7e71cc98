// The record through which the loader finds a plugin: an exported C data symbol named
// harness_plugin_<name>, whose fields describe the plugin and name its entry points.
// The record is read once, right after loading, and must live as long as the process
// (plugins are never unloaded).

#ifndef ROUTER_HARNESS_PLUGIN_H_
#define ROUTER_HARNESS_PLUGIN_H_

#include <cstddef>
#include <cstdint>

namespace quarn_harness {

struct PluginFuncEnv;

// Major version in the high byte, minor in the low byte. A plugin is accepted when its
// major version equals the harness's and its minor version is not newer.
inline constexpr uint32_t kPluginAbiVersion = 0x0201;

using PluginFunc = void (*)(PluginFuncEnv* env);
using ExposeConfigurationFunc = void (*)(PluginFuncEnv* env, const char* key, bool initial);

struct Plugin {
  uint32_t abi_version;
  const char* arch_descriptor;
  const char* brief;
  uint32_t plugin_version;

  size_t requires_length;
  const char* const* requires_plugins;
  size_t conflicts_length;
  const char* const* conflicts_plugins;

  PluginFunc init;    // called once at start-up, on the loader's main thread
  PluginFunc deinit;  // called once at shutdown, in reverse start-up order
  PluginFunc start;   // runs on a thread of its own; may block until stop
  PluginFunc stop;    // called on the loader's main thread when stopping

  bool declares_readiness;  // dependents start only after on_service_ready

  size_t supported_options_length;
  const char* const* supported_options;

  ExposeConfigurationFunc expose_configuration;
};

}  // namespace quarn_harness

#endif  // ROUTER_HARNESS_PLUGIN_H_
