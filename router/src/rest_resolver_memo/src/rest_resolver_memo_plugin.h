// The rest_resolver_memo plugin: serves the host-name cache's configuration, status and
// entries as REST resources of the rest_api plugin, with their OpenAPI description.

#ifndef ROUTER_SRC_REST_RESOLVER_MEMO_SRC_REST_RESOLVER_MEMO_PLUGIN_H_
#define ROUTER_SRC_REST_RESOLVER_MEMO_SRC_REST_RESOLVER_MEMO_PLUGIN_H_

#include <string>
#include <string_view>

#include "router/harness/config.h"
#include "router/harness/config_exposer.h"
#include "router/harness/export.h"
#include "router/harness/plugin.h"
#include "router/harness/plugin_config.h"
#include "router/src/rest_resolver_memo/src/rest_resolver_memo_export.h"

QUARN_PLUGIN_EXPORT const quarn_harness::Plugin harness_plugin_rest_resolver_memo;

inline constexpr std::string_view kRequireRealm = "require_realm";

// The realm the three resources require (empty: none); set by init, read by start.
REST_RESOLVER_MEMO_EXPORT extern std::string g_require_realm_resolver_memo;

class REST_RESOLVER_MEMO_EXPORT RestResolverMemoPluginConfig
    : public quarn_harness::BasePluginConfig {
 public:
  // Throws std::invalid_argument when require_realm is absent (an empty value is fine).
  explicit RestResolverMemoPluginConfig(const quarn_harness::ConfigSection* section);

  [[nodiscard]] std::string get_default(std::string_view option) const override;
  [[nodiscard]] bool is_required(std::string_view option) const override;

  std::string require_realm;
};

class RestResolverMemoPluginConfigExposer : public quarn_harness::SectionConfigExposer {
 public:
  RestResolverMemoPluginConfigExposer(bool initial,
                                      const quarn_harness::ConfigSection& default_section,
                                      const RestResolverMemoPluginConfig& config);
  void expose() override;

 private:
  const RestResolverMemoPluginConfig& config_;
};

#endif  // ROUTER_SRC_REST_RESOLVER_MEMO_SRC_REST_RESOLVER_MEMO_PLUGIN_H_
