// The reader of the "resolver_memo" configuration section and the exposer of what it
// read.

#ifndef ROUTER_SRC_RESOLVER_MEMO_SRC_RESOLVER_MEMO_PLUGIN_CONFIG_H_
#define ROUTER_SRC_RESOLVER_MEMO_SRC_RESOLVER_MEMO_PLUGIN_CONFIG_H_

#include <string>
#include <string_view>

#include "router/harness/config.h"
#include "router/harness/config_exposer.h"
#include "router/harness/plugin_config.h"
#include "router/src/resolver_memo/src/resolver_memo_component.h"
#include "router/src/resolver_memo/src/resolver_memo_export.h"

namespace resolver_memo::options {

// These names are looked up in the section. The plugin's list of supported options repeats them as
// literals, so a rename must change both places.
inline constexpr std::string_view kOptionEnabled = "enabled";
inline constexpr std::string_view kOptionTtlSuccess = "ttl_success_seconds";
inline constexpr std::string_view kOptionTtlNegative = "ttl_negative_seconds";
inline constexpr std::string_view kOptionTtlJitter = "ttl_jitter_ratio";
inline constexpr std::string_view kOptionMaxEntries = "max_entries";

}  // namespace resolver_memo::options

// Joins the harness's section reader with the plain settings struct, so that the cache and the
// component can be given just the ResolverMemoConfig part and need not know how it was parsed.
class RESOLVER_MEMO_EXPORT ResolverMemoPluginConfig : public quarn_harness::BasePluginConfig,
                                                      public ResolverMemoConfig {
 public:
  // Reads the five options in the order of resolver_memo::options; the first rejected
  // text ends the construction with its std::invalid_argument.
  explicit ResolverMemoPluginConfig(const quarn_harness::ConfigSection* section);

  // The built-in default as text, or an empty string for an option that is not one of the five.
  [[nodiscard]] std::string get_default(std::string_view option) const override;
  // Answers false whatever the option, as each of the five has a default.
  [[nodiscard]] bool is_required(std::string_view option) const override;

  void expose_configuration(const quarn_harness::ConfigSection& default_section,
                            bool initial) const;
};

class ResolverMemoizingConfigExposer : public quarn_harness::SectionConfigExposer {
 public:
  ResolverMemoizingConfigExposer(bool initial, const quarn_harness::ConfigSection& default_section,
                                 const SectionId& section_id, const ResolverMemoConfig& config);

  void expose() override;

 private:
  // A reference, not a copy: the configuration must outlive the exposer.
  const ResolverMemoConfig& config_;
};

#endif  // ROUTER_SRC_RESOLVER_MEMO_SRC_RESOLVER_MEMO_PLUGIN_CONFIG_H_
