// Reading a plugin's options from its configuration section: the base class of every
// plugin's option reader and the converters that turn option texts into typed values.
//
// Every converter failure is a std::invalid_argument whose message starts with the
// option's description, "option <name> in [<section>]"; the converters log nothing.

#ifndef ROUTER_HARNESS_PLUGIN_CONFIG_H_
#define ROUTER_HARNESS_PLUGIN_CONFIG_H_

#include <charconv>
#include <concepts>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

#include "router/harness/config.h"
#include "router/harness/export.h"

namespace quarn_harness {

class QUARN_HARNESS_EXPORT BasePluginConfig {
 public:
  explicit BasePluginConfig(const ConfigSection* section);
  virtual ~BasePluginConfig();

  [[nodiscard]] virtual std::string get_default(std::string_view option) const = 0;
  [[nodiscard]] virtual bool is_required(std::string_view option) const = 0;

  // "name", or "name:key" for a keyed section.
  [[nodiscard]] std::string get_section_name(const ConfigSection* section) const;

  // The section's text for the option (an explicit empty value included); when absent,
  // get_default(option). Throws std::invalid_argument "option <name> in [<section>] is
  // required" when the option is absent and is_required(option).
  [[nodiscard]] std::string get_option_string_or_default_(const ConfigSection* section,
                                                          std::string_view option) const;

  // "option <name> in [<section>]": the prefix of every converter message.
  [[nodiscard]] std::string get_option_description(const ConfigSection* section,
                                                   std::string_view option) const;

  template <typename Converter>
  [[nodiscard]] auto get_option(const ConfigSection* section, std::string_view option,
                                Converter&& converter) const {
    const std::string text = get_option_string_or_default_(section, option);
    const std::string description = get_option_description(section, option);
    return std::forward<Converter>(converter)(text, description);
  }

  std::string section_name;
};

// Logs one warning in `domain` for each of the section's own options that is not among
// `supported`, naming the file and line that set it: "router.conf:7: option 'x' in [s]
// is not supported; it is ignored". Warnings, not errors: an option that nothing reads
// changes nothing, but it is often a misspelt one.
QUARN_HARNESS_EXPORT void warn_unsupported_options(const char* domain, const Config& config,
                                                   const ConfigSection& section,
                                                   std::span<const std::string_view> supported);

// The integer in `text`: decimal digits only (a '-' first for signed types), the whole
// text consumed, within [min, max]. Otherwise std::invalid_argument "<description> needs
// value between <min> and <max> inclusive, was '<text>'".
template <std::integral T>
[[nodiscard]] T option_as_int(std::string_view text, const std::string& description, T min, T max) {
  T value{};
  const char* const end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value, 10);
  // from_chars takes no '+' and no blanks; for unsigned types it takes no '-' either.
  if (text.empty() || ec != std::errc{} || ptr != end || value < min || value > max) {
    throw std::invalid_argument(description + " needs value between " + std::to_string(min) +
                                " and " + std::to_string(max) + " inclusive, was '" +
                                std::string(text) + "'");
  }
  return value;
}

// The finite number in `text`, read the same way in every locale, the whole text
// consumed, within [min, max]. NaN and infinities are refused. Otherwise
// std::invalid_argument "<description> needs value between <min> and <max> inclusive,
// was '<text>'" with the bounds in their shortest exact form.
QUARN_HARNESS_EXPORT double option_as_double(std::string_view text, const std::string& description,
                                             double min, double max);

struct BoolOption {
  bool operator()(std::string_view text, const std::string& description) const {
    if (text == "1" || text == "true") return true;
    if (text == "0" || text == "false") return false;
    throw std::invalid_argument(description +
                                " needs a value of either 0, 1, false or true, was '" +
                                std::string(text) + "'");
  }
};

template <std::integral T>
struct IntOption {
  constexpr IntOption(T min_value, T max_value) : min(min_value), max(max_value) {}

  T operator()(std::string_view text, const std::string& description) const {
    return option_as_int<T>(text, description, min, max);
  }

  T min;
  T max;
};

template <std::floating_point T>
struct FloatingPointOption {
  constexpr FloatingPointOption(T min_value, T max_value) : min(min_value), max(max_value) {}

  T operator()(std::string_view text, const std::string& description) const {
    return static_cast<T>(option_as_double(text, description, min, max));
  }

  T min;
  T max;
};

struct StringOption {
  std::string operator()(std::string_view text, const std::string& /*description*/) const {
    return std::string(text);
  }
};

}  // namespace quarn_harness

#endif  // ROUTER_HARNESS_PLUGIN_CONFIG_H_
