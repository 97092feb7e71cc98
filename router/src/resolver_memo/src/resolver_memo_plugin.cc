/*
 * Turns the resolver_memo section into a cache and hands it to two process-wide places: the
 * resolver registry, which gets it for two cache policies, and the component, which gets its
 * settings and statistics. The harness reaches these functions through the plugin table at the
 * end. init builds and publishes, deinit drops the configuration and clears the registry, and
 * expose_configuration works from the section alone.
 */
#include "router/src/resolver_memo/src/resolver_memo_plugin.h"

#include <memory>
#include <stdexcept>

#include "router/harness/plugin_func_env.h"
#include "router/harness/resolver.h"
#include "router/src/resolver_memo/src/resolver_memo.h"
#include "router/src/resolver_memo/src/resolver_memo_component.h"
#include "router/src/resolver_memo/src/resolver_memo_plugin_config.h"

namespace {

using quarn_harness::ConfigSection;
using quarn_harness::ErrorType;
using quarn_harness::PluginFuncEnv;
using quarn_harness::resolver::CachePolicy;

constexpr const char* kSectionName = "resolver_memo";

// The accepted section's configuration. The cache shares ownership of its
// ResolverMemoConfig part, so that part outlives deinit as long as the cache lives.
std::shared_ptr<ResolverMemoPluginConfig> g_config;

// Without app info or a configuration it returns with no error set and nothing registered. An
// exception from reading the options or building the cache becomes the plugin's error in the catch
// block instead of leaving init.
void init(PluginFuncEnv* env) {
  const auto* info = quarn_harness::get_app_info(env);
  if (info == nullptr || info->config == nullptr) return;
  try {
    bool accepted = false;
    for (const ConfigSection* section : info->config->sections()) {
      if (section->name != kSectionName) continue;
      if (accepted) {
        quarn_harness::set_error(env, ErrorType::kConfigInvalidArgument,
                                 "[%s] found another config-section '%s', only one allowed",
                                 kSectionName, section->key.c_str());
        return;
      }
      if (!section->key.empty()) {
        quarn_harness::set_error(env, ErrorType::kConfigInvalidArgument,
                                 "[%s] section does not expect a key, found '%s'", kSectionName,
                                 section->key.c_str());
        return;
      }
      auto& registry = quarn_harness::resolver::Registry::get_instance();
      auto& component = ResolverMemoComponent::get_instance();

      g_config = std::make_shared<ResolverMemoPluginConfig>(section);
      // The aliasing constructor points at the ResolverMemoConfig base but shares g_config's
      // reference count, so the cache keeps the whole plugin configuration alive without a copy.
      auto memo = std::make_shared<ResolverMemo>(std::shared_ptr<ResolverMemoConfig>(
          g_config, static_cast<ResolverMemoConfig*>(g_config.get())));
      // A disabled cache is still built, and its settings and statistics are still published
      // below; it is just not put in the registry, so neither policy is routed to it.
      if (g_config->enabled) {
        registry.set(CachePolicy::kRefresh, memo);
        registry.set(CachePolicy::kCached, memo);
      }
      component.set_configuration(static_cast<const ResolverMemoConfig&>(*g_config));
      component.set_statistics(memo->get_statistics());
      accepted = true;
    }
  } catch (...) {
    quarn_harness::set_error_from_current_exception(env);
  }
}

// Resetting g_config gives up only this pointer's share; a cache that is still referenced keeps
// its configuration through its own.
void deinit(PluginFuncEnv* /*env*/) {
  auto& registry = quarn_harness::resolver::Registry::get_instance();
  g_config.reset();
  registry.clear();
}

void expose_configuration(PluginFuncEnv* env, const char* key, bool initial) {
  const auto* info = quarn_harness::get_app_info(env);
  if (info == nullptr || info->config == nullptr || key == nullptr) return;
  for (const ConfigSection* section : info->config->sections()) {
    if (section->name != kSectionName || section->key != key) continue;
    // Parses the section anew instead of using g_config, so it does not depend on init having run.
    // The temporary lives until the call returns.
    ResolverMemoPluginConfig(section).expose_configuration(info->config->get_default_section(),
                                                           initial);
  }
}

const char* const required[] = {"logger"};
const char* const resolver_memo_supported_options[] = {
    "enabled", "ttl_success_seconds", "ttl_negative_seconds", "ttl_jitter_ratio", "max_entries"};

}  // namespace

const quarn_harness::Plugin harness_plugin_resolver_memo = {
    .abi_version = quarn_harness::kPluginAbiVersion,
    .arch_descriptor = "x86_64/Darwin/AppleClang-16.0.0.16000026/*",
    .brief = "resolver_memo",
    .plugin_version = 1,
    .requires_length = std::size(required),
    .requires_plugins = required,
    .conflicts_length = 0,
    .conflicts_plugins = nullptr,
    .init = init,
    .deinit = deinit,
    .start = nullptr,
    .stop = nullptr,
    .declares_readiness = false,
    .supported_options_length = std::size(resolver_memo_supported_options),
    .supported_options = resolver_memo_supported_options,
    .expose_configuration = expose_configuration,
};
