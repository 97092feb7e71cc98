/*
 * Reads option texts from a configuration section, converts floating-point ones and warns about
 * options nobody supports. A lookup falls from the section's own text to the required check and
 * then to the derived class's default. Messages name the option and section through the same
 * helpers, so failures read alike whichever step raised them.
 */
#include "router/harness/plugin_config.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "router/harness/logging.h"

namespace quarn_harness {

namespace {

// Gives the shortest text that reads back as the same double: 0.1 becomes "0.1", where
// std::to_string would give "0.100000".
std::string shortest_text(double value) {
  std::array<char, 64> buffer{};
  const auto [ptr, ec] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
  if (ec != std::errc{}) return std::to_string(value);
  return std::string(buffer.data(), ptr);
}

}  // namespace

// A null section is accepted and leaves section_name empty.
BasePluginConfig::BasePluginConfig(const ConfigSection* section)
    : section_name(get_section_name(section)) {}

BasePluginConfig::~BasePluginConfig() = default;

std::string BasePluginConfig::get_section_name(const ConfigSection* section) const {
  if (section == nullptr) return {};
  return section->key.empty() ? section->name : section->name + ":" + section->key;
}

// An explicit empty value is returned as it is; neither the required check nor the default applies
// to it.
std::string BasePluginConfig::get_option_string_or_default_(const ConfigSection* section,
                                                            std::string_view option) const {
  if (section != nullptr) {
    if (auto value = section->get(option)) return std::move(*value);
  }
  if (is_required(option)) {
    throw std::invalid_argument(get_option_description(section, option) + " is required");
  }
  return get_default(option);
}

std::string BasePluginConfig::get_option_description(const ConfigSection* section,
                                                     std::string_view option) const {
  return "option " + std::string(option) + " in [" + get_section_name(section) + "]";
}

void warn_unsupported_options(const char* domain, const Config& config,
                              const ConfigSection& section,
                              std::span<const std::string_view> supported) {
  const std::string label = section.key.empty() ? section.name : section.name + ":" + section.key;
  for (const auto& [option, value] : section.options()) {
    if (std::find(supported.begin(), supported.end(), option) != supported.end()) continue;
    std::string where;
    if (const size_t line = section.line_of(option); line != 0) {
      where = (config.origin().empty() ? "line " : config.origin() + ":") + std::to_string(line) +
              ": ";
    }
    logging::log_warning(domain, "%soption '%s' in [%s] is not supported; it is ignored",
                         where.c_str(), option.c_str(), label.c_str());
  }
}

double option_as_double(std::string_view text, const std::string& description, double min,
                        double max) {
  double value = 0;
  const char* const end = text.data() + text.size();
  // from_chars ignores the locale, takes no blanks and no '+'.
  const auto [ptr, ec] = std::from_chars(text.data(), end, value, std::chars_format::general);
  // Comparing ptr with end refuses trailing text such as "1.5x". NaN needs the isfinite test
  // because both range comparisons are false for it. Exponents are accepted, so "1e3" reads as
  // 1000, while "1e999" fails through ec as out of range.
  if (text.empty() || ec != std::errc{} || ptr != end || !std::isfinite(value) || value < min ||
      value > max) {
    throw std::invalid_argument(description + " needs value between " + shortest_text(min) +
                                " and " + shortest_text(max) + " inclusive, was '" +
                                std::string(text) + "'");
  }
  return value;
}

}  // namespace quarn_harness
