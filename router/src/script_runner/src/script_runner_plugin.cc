/*
 * Describes the plugin to the harness and handles its configuration section with the pool size
 * option. init parses the section to check it and keeps nothing of it; expose_configuration parses
 * it again to publish the value next to its default. Both go through the configured sections and
 * pass over those with another name. The start and stop entries are null, so the plugin has no
 * running phase of its own here.
 */
#include "router/src/script_runner/src/script_runner_plugin.h"

#include <limits>
#include <map>
#include <stdexcept>

namespace script_runner {

namespace {

using quarn_harness::ConfigSection;

// Used for the option's default text and for the exposed default, so the two cannot drift apart.
constexpr uint32_t kDefaultMaxContextPoolSize = 8;

const char* const kRequired[] = {"logger", "io"};
const char* const kSupportedOptions[] = {"max_context_pool_size"};

}  // namespace

// The accepted range is all of uint32_t, so 0 is a valid size too.
PluginConfig::PluginConfig(const ConfigSection* section)
    : quarn_harness::BasePluginConfig(section),
      max_context_pool_size(get_option(
          section, kMaxContextPoolSize,
          quarn_harness::IntOption<uint32_t>(0, std::numeric_limits<uint32_t>::max()))) {}

// An option without an entry in the table gets an empty string.
std::string PluginConfig::get_default(std::string_view option) const {
  const std::map<std::string_view, std::string> defaults{
      {kMaxContextPoolSize, std::to_string(kDefaultMaxContextPoolSize)}};
  const auto it = defaults.find(option);
  return it == defaults.end() ? std::string() : it->second;
}

bool PluginConfig::is_required(std::string_view /*option*/) const { return false; }

// Exposes under the section name with an empty key, whatever key the configured section has.
ConfigExposer::ConfigExposer(bool initial, const ConfigSection& default_section,
                             const PluginConfig& plugin_config)
    : quarn_harness::SectionConfigExposer(initial, default_section,
                                          {std::string(kSectionName), ""}),
      plugin_config_(plugin_config) {}

void ConfigExposer::expose() {
  // Both numbers are widened to int64_t, which holds every uint32_t value, so the braces compile
  // without narrowing.
  expose_option(kMaxContextPoolSize, int64_t{plugin_config_.max_context_pool_size},
                int64_t{kDefaultMaxContextPoolSize}, true);
}

// Exceptions are turned into an error on `env` instead of leaving the callback. Without
// application info or a configuration there is nothing to check, and init returns without an
// error.
void init(quarn_harness::PluginFuncEnv* env) {
  try {
    const auto* info = quarn_harness::get_app_info(env);
    if (info == nullptr || info->config == nullptr) return;
    bool loaded = false;
    for (const ConfigSection* section : info->config->sections()) {
      if (section->name != kSectionName) continue;
      // A second section is refused even when its key differs from the first one's. With a key,
      // the message names the section as [name:key].
      if (loaded) {
        throw std::invalid_argument("[" + section->name +
                                    (section->key.empty() ? "" : ":" + section->key) +
                                    "] already loaded.");
      }
      // Constructed for its checks alone: an option value that cannot be parsed throws here and so
      // fails init.
      [[maybe_unused]] const PluginConfig config(section);
      loaded = true;
    }
  } catch (...) {
    quarn_harness::set_error_from_current_exception(env);
  }
}

void deinit(quarn_harness::PluginFuncEnv* /*env*/) {}

void expose_configuration(quarn_harness::PluginFuncEnv* env, const char* /*key*/, bool initial) {
  const auto* info = quarn_harness::get_app_info(env);
  if (info == nullptr || info->config == nullptr) return;
  for (const ConfigSection* section : info->config->sections()) {
    if (section->name != kSectionName) continue;
    // Read from the section anew, since init stores no configuration.
    const PluginConfig config(section);
    ConfigExposer(initial, info->config->get_default_section(), config).expose();
  }
}

}  // namespace script_runner

// The lengths are taken from the arrays themselves, so a new entry in either array needs no change
// here. Designated initializers have to follow the declaration order of the struct's members.
const quarn_harness::Plugin harness_plugin_script_runner = {
    .abi_version = quarn_harness::kPluginAbiVersion,
    .arch_descriptor = "x86_64/Darwin/AppleClang-16.0.0.16000026/*",
    .brief = "script_runner",
    .plugin_version = 1,
    .requires_length = std::size(script_runner::kRequired),
    .requires_plugins = script_runner::kRequired,
    .conflicts_length = 0,
    .conflicts_plugins = nullptr,
    .init = script_runner::init,
    .deinit = script_runner::deinit,
    .start = nullptr,
    .stop = nullptr,
    .declares_readiness = false,
    .supported_options_length = std::size(script_runner::kSupportedOptions),
    .supported_options = script_runner::kSupportedOptions,
    .expose_configuration = script_runner::expose_configuration,
};
