/*
 * Connects the three resolver_memo resources to the harness and the rest_api plugin. Init checks
 * the section and leaves the realm in a global that start reads when it builds the handlers, so
 * init has to run first. Start registers the OpenAPI fragment and the paths, reports readiness and
 * blocks until a stop is requested; its local variables hold the registrations, so leaving it by
 * return or by exception undoes them. Exposing the configuration depends on neither and parses the
 * section again.
 */
#include "router/src/rest_resolver_memo/src/rest_resolver_memo_plugin.h"

#include <array>
#include <memory>
#include <set>
#include <stdexcept>

#include "router/harness/logging.h"
#include "router/harness/plugin_func_env.h"
#include "router/harness/scoped_callback.h"
#include "router/harness/string_utils.h"
#include "router/src/rest_api/rest_api_component.h"
#include "router/src/rest_api/rest_api_component_path.h"
#include "router/src/rest_resolver_memo/src/rest_resolver_memo_config.h"
#include "router/src/rest_resolver_memo/src/rest_resolver_memo_entries.h"
#include "router/src/rest_resolver_memo/src/rest_resolver_memo_spec.h"
#include "router/src/rest_resolver_memo/src/rest_resolver_memo_status.h"

std::string g_require_realm_resolver_memo;

namespace {

using quarn_harness::ConfigSection;
using quarn_harness::ErrorType;
using quarn_harness::PluginFuncEnv;

constexpr const char* kSectionName = "rest_resolver_memo";
constexpr const char* kLogDomain = "rest_resolver_memo";

// The set keeps the realms sorted and free of duplicates. For realm x with b and a configured, the
// text ends in "sections: a, b"; with a alone it uses the singular.
std::string realm_message(const std::string& realm, const ConfigSection& section,
                          const std::set<std::string>& known) {
  std::string message = "The option 'require_realm=" + realm + "' in [" + section.name +
                        (section.key.empty() ? "" : ":" + section.key) +
                        "] does not match any http_auth_realm. ";
  if (known.empty()) return message + "No [http_auth_realm:" + realm + "] section defined.";
  return message + "Known [http_auth_realm:<...>] section" + (known.size() == 1 ? "" : "s") + ": " +
         quarn_harness::join(known, ", ");
}

void init(PluginFuncEnv* env) {
  const auto* info = quarn_harness::get_app_info(env);
  if (info == nullptr || info->config == nullptr) return;
  try {
    // All realms are collected before the section is checked, so an http_auth_realm section may
    // also stand after this one in the configuration.
    std::set<std::string> known_realms;
    for (const ConfigSection* section : info->config->sections()) {
      if (section->name == "http_auth_realm") known_realms.insert(section->key);
    }
    for (const ConfigSection* section : info->config->sections()) {
      if (section->name != kSectionName) continue;
      if (!section->key.empty()) {
        quarn_harness::logging::log_error(kLogDomain,
                                          "[%s] section does not expect a key, found '%s'",
                                          kSectionName, section->key.c_str());
        quarn_harness::set_error(env, ErrorType::kConfigInvalidArgument,
                                 "[%s] section does not expect a key, found '%s'", kSectionName,
                                 section->key.c_str());
        return;
      }
      const RestResolverMemoPluginConfig config(section);
      // An empty realm skips the check because it asks for no authentication. An absent option
      // does not get this far: the constructor above throws for it.
      if (!config.require_realm.empty() && !known_realms.contains(config.require_realm)) {
        throw std::invalid_argument(realm_message(config.require_realm, *section, known_realms));
      }
      // Assigned after the checks, so a refused section leaves the earlier value in place, as does
      // a configuration without this section.
      g_require_realm_resolver_memo = config.require_realm;
    }
  } catch (...) {
    // Exceptions end here and become the error of env, so a wrong realm is reported to the harness
    // instead of escaping from init.
    quarn_harness::set_error_from_current_exception(env);
  }
}

void start(PluginFuncEnv* env) {
  auto& component = RestApiComponent::get_instance();
  // True when the fragment went into the document at once; otherwise rest_api keeps the function
  // and applies it when it builds the document.
  const bool spec_applied = component.try_process_spec(append_specification);

  std::array<std::unique_ptr<RestApiComponentPath>, 3> paths;
  // Declared after the paths, so it runs before they are removed, also when a
  // registration throws.
  const quarn_harness::ScopedCallback withdraw_spec([&component, spec_applied] {
    // A fragment that was applied at once stays in the document after this plugin stops; just a
    // kept function is taken back.
    if (!spec_applied) component.remove_process_spec(append_specification);
  });

  const std::string& realm = g_require_realm_resolver_memo;
  if (realm.empty()) {
    quarn_harness::logging::log_warning(
        kLogDomain,
        "require_realm is empty: the resolver_memo resources are served without "
        "authentication");
  }
  // A registration throws when its path is already held. The ones made before it are then removed
  // as the array is destroyed, and readiness below is not reported.
  paths[0] = std::make_unique<RestApiComponentPath>(
      component, RestResolverMemoStatus::path_regex,
      std::make_unique<RestResolverMemoStatus>(realm, HttpMethod::Get));
  paths[1] = std::make_unique<RestApiComponentPath>(
      component, RestResolverMemoEntries::path_regex,
      std::make_unique<RestResolverMemoEntries>(realm, HttpMethod::Get));
  paths[2] = std::make_unique<RestApiComponentPath>(
      component, RestResolverMemoConfig::path_regex,
      std::make_unique<RestResolverMemoConfig>(realm, HttpMethod::Get));

  quarn_harness::on_service_ready(env);
  // The paths are served for as long as this call blocks; returning from it starts the clean-up of
  // the locals.
  quarn_harness::wait_for_stop(env, 0);
}

void expose_configuration(PluginFuncEnv* env, const char* /*key*/, bool initial) {
  const auto* info = quarn_harness::get_app_info(env);
  if (info == nullptr || info->config == nullptr) return;
  for (const ConfigSection* section : info->config->sections()) {
    if (section->name != kSectionName) continue;
    const RestResolverMemoPluginConfig config(section);
    RestResolverMemoPluginConfigExposer(initial, info->config->get_default_section(), config)
        .expose();
  }
}

// The resolver_memo plugin is not listed: without it the resources still answer, with zero counts
// and "enabled" false.
const char* const required[] = {"logger", "rest_api"};
const char* const supported_options[] = {"require_realm"};

}  // namespace

RestResolverMemoPluginConfig::RestResolverMemoPluginConfig(const ConfigSection* section)
    : quarn_harness::BasePluginConfig(section),
      require_realm(get_option(section, kRequireRealm, quarn_harness::StringOption{})) {}

std::string RestResolverMemoPluginConfig::get_default(std::string_view /*option*/) const {
  return {};
}

bool RestResolverMemoPluginConfig::is_required(std::string_view option) const {
  return option == kRequireRealm;
}

// Keeps a reference to the configuration, which therefore has to outlive the call of expose.
RestResolverMemoPluginConfigExposer::RestResolverMemoPluginConfigExposer(
    bool initial, const ConfigSection& default_section, const RestResolverMemoPluginConfig& config)
    : quarn_harness::SectionConfigExposer(initial, default_section,
                                          {"rest_configs", "rest_resolver_memo"}),
      config_(config) {}

void RestResolverMemoPluginConfigExposer::expose() {
  // The third argument is the default recorded beside the value: require_realm=a is dumped as "a"
  // with the default "default_auth_realm", whereas get_default answers an empty string.
  expose_option(kRequireRealm, config_.require_realm, std::string("default_auth_realm"), false);
}

// No stop or deinit function is needed, since start cleans up when it returns. Readiness is
// declared because start reports it itself, after the paths are registered.
const quarn_harness::Plugin harness_plugin_rest_resolver_memo = {
    .abi_version = quarn_harness::kPluginAbiVersion,
    .arch_descriptor = "x86_64/Darwin/AppleClang-16.0.0.16000026/*",
    .brief = "REST_RESOLVER_MEMO",
    .plugin_version = 1,
    .requires_length = std::size(required),
    .requires_plugins = required,
    .conflicts_length = 0,
    .conflicts_plugins = nullptr,
    .init = init,
    .deinit = nullptr,
    .start = start,
    .stop = nullptr,
    .declares_readiness = true,
    .supported_options_length = std::size(supported_options),
    .supported_options = supported_options,
    .expose_configuration = expose_configuration,
};
