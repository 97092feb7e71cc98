// The script_runner plugin's entry: its record, the reader of its configuration section
// and the exposer of that configuration. Nothing here starts the executor, which comes
// to life on its caller's first request.

#ifndef ROUTER_SRC_SCRIPT_RUNNER_SRC_SCRIPT_RUNNER_PLUGIN_H_
#define ROUTER_SRC_SCRIPT_RUNNER_SRC_SCRIPT_RUNNER_PLUGIN_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "router/harness/config.h"
#include "router/harness/config_exposer.h"
#include "router/harness/export.h"
#include "router/harness/plugin.h"
#include "router/harness/plugin_config.h"
#include "router/harness/plugin_func_env.h"

namespace script_runner {

inline constexpr std::string_view kSectionName = "script_runner";
inline constexpr std::string_view kMaxContextPoolSize = "max_context_pool_size";

class PluginConfig : public quarn_harness::BasePluginConfig {
 public:
  // Reads the option; throws std::invalid_argument for a value that is not a number in
  // 0..4294967295.
  explicit PluginConfig(const quarn_harness::ConfigSection* section);

  [[nodiscard]] std::string get_default(std::string_view option) const override;
  [[nodiscard]] bool is_required(std::string_view option) const override;

  // Read and validated; the context pool has no size limit of its own.
  uint32_t max_context_pool_size;
};

class ConfigExposer : public quarn_harness::SectionConfigExposer {
 public:
  ConfigExposer(bool initial, const quarn_harness::ConfigSection& default_section,
                const PluginConfig& plugin_config);

  void expose() override;

 private:
  const PluginConfig& plugin_config_;
};

void init(quarn_harness::PluginFuncEnv* env);
void deinit(quarn_harness::PluginFuncEnv* env);
void expose_configuration(quarn_harness::PluginFuncEnv* env, const char* key, bool initial);

}  // namespace script_runner

QUARN_PLUGIN_EXPORT const quarn_harness::Plugin harness_plugin_script_runner;

#endif  // ROUTER_SRC_SCRIPT_RUNNER_SRC_SCRIPT_RUNNER_PLUGIN_H_
