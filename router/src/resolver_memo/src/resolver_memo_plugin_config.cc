/*
 * Reads the section's options into the ResolverMemoConfig base and passes the values on for
 * exposure. The default constants feed both sides: get_default gives them as text, and the exposer
 * hands them over as typed values beside the configured ones, so a changed constant reaches both.
 */
#include "router/src/resolver_memo/src/resolver_memo_plugin_config.h"

#include <cstdint>
#include <map>

namespace {

namespace options = resolver_memo::options;

constexpr bool kDefaultEnabled = true;
constexpr uint32_t kDefaultTtlSuccess = 60;
constexpr uint32_t kDefaultTtlNegative = 10;
constexpr double kDefaultJitterRatio = 0.2;
constexpr uint32_t kDefaultMaxEntries = 250;

}  // namespace

// The numbers given to an option reader are its lower and upper bounds: ttl_success_seconds is
// read against 1 to 86400, ttl_jitter_ratio against 0.0 to 0.5.
ResolverMemoPluginConfig::ResolverMemoPluginConfig(const quarn_harness::ConfigSection* section)
    : quarn_harness::BasePluginConfig(section) {
  enabled = get_option(section, options::kOptionEnabled, quarn_harness::BoolOption{});
  ttl_success =
      get_option(section, options::kOptionTtlSuccess, quarn_harness::IntOption<uint32_t>(1, 86400));
  ttl_negative = get_option(section, options::kOptionTtlNegative,
                            quarn_harness::IntOption<uint32_t>(1, 86400));
  jitter_ratio = get_option(section, options::kOptionTtlJitter,
                            quarn_harness::FloatingPointOption<double>(0.0, 0.5));
  max_entries =
      get_option(section, options::kOptionMaxEntries, quarn_harness::IntOption<uint32_t>(1, 10000));
}

std::string ResolverMemoPluginConfig::get_default(std::string_view option) const {
  // Built once, on the first call; the string_view keys point at string literals, which outlive
  // the map. std::to_string prints a double with six decimals, so 0.2 becomes 0.200000.
  static const std::map<std::string_view, std::string> kDefaults{
      {options::kOptionEnabled, kDefaultEnabled ? "1" : "0"},
      {options::kOptionTtlSuccess, std::to_string(kDefaultTtlSuccess)},
      {options::kOptionTtlNegative, std::to_string(kDefaultTtlNegative)},
      {options::kOptionTtlJitter, std::to_string(kDefaultJitterRatio)},
      {options::kOptionMaxEntries, std::to_string(kDefaultMaxEntries)},
  };
  // An option without an entry in the map gets an empty string, so a new option with a default
  // needs one here.
  const auto it = kDefaults.find(option);
  return it == kDefaults.end() ? std::string() : it->second;
}

bool ResolverMemoPluginConfig::is_required(std::string_view /*option*/) const { return false; }

void ResolverMemoPluginConfig::expose_configuration(
    const quarn_harness::ConfigSection& default_section, bool initial) const {
  // The exposer refers to this object without copying it, and is itself a temporary that ends with
  // this statement.
  ResolverMemoizingConfigExposer(initial, default_section, {"resolver_memo", ""}, *this).expose();
}

ResolverMemoizingConfigExposer::ResolverMemoizingConfigExposer(
    bool initial, const quarn_harness::ConfigSection& default_section, const SectionId& section_id,
    const ResolverMemoConfig& config)
    : quarn_harness::SectionConfigExposer(initial, default_section, section_id), config_(config) {}

void ResolverMemoizingConfigExposer::expose() {
  expose_option(options::kOptionEnabled, config_.enabled, kDefaultEnabled, false);
  // The count is widened so that value and default share one type; the braces would reject a
  // narrowing conversion.
  expose_option(options::kOptionMaxEntries, int64_t{config_.max_entries},
                int64_t{kDefaultMaxEntries}, false);
  expose_option(options::kOptionTtlSuccess, int64_t{config_.ttl_success},
                int64_t{kDefaultTtlSuccess}, false);
  expose_option(options::kOptionTtlNegative, int64_t{config_.ttl_negative},
                int64_t{kDefaultTtlNegative}, false);
  expose_option(options::kOptionTtlJitter, config_.jitter_ratio, kDefaultJitterRatio, false);
}
