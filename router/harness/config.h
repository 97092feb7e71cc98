// Configuration read from an INI-style text:
//
//   # comment
//   [DEFAULT]
//   plugin_folder=/usr/lib/quarn/plugins
//   [name]            a section
//   [name:key]        a keyed section (several may share a name)
//   option=value      surrounding blanks are dropped; "option=" is an explicit empty value
//
// [DEFAULT] is kept apart from the other sections: its options answer for every section
// that does not set them itself. Sections keep the order of the text. A Config is
// immutable once built and safe to read from any thread.

#ifndef ROUTER_HARNESS_CONFIG_H_
#define ROUTER_HARNESS_CONFIG_H_

#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "router/harness/export.h"

namespace quarn_harness {

class QUARN_HARNESS_EXPORT ConfigSyntaxError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class QUARN_HARNESS_EXPORT ConfigSection {
 public:
  using Option = std::pair<std::string, std::string>;

  ConfigSection(std::string name, std::string key, const ConfigSection* defaults);

  // The section's own value, else the default section's, else nothing. An explicit empty
  // value is a value.
  [[nodiscard]] std::optional<std::string> get(std::string_view option) const;
  [[nodiscard]] bool has(std::string_view option) const { return get(option).has_value(); }

  // The section's own options in the order of the text.
  [[nodiscard]] const std::vector<Option>& options() const { return options_; }
  // The line of the text that set the section's own option; 0 when unknown.
  [[nodiscard]] size_t line_of(std::string_view option) const;

  // Throws ConfigSyntaxError when the option is already set in this section. `line` is
  // where the text sets it (0: not from a text).
  void set(std::string option, std::string value, size_t line = 0);

  const std::string name;
  const std::string key;  // empty when the section has none

 private:
  const ConfigSection* defaults_;
  std::vector<Option> options_;
  std::vector<size_t> lines_;  // one per option
};

class QUARN_HARNESS_EXPORT Config {
 public:
  static constexpr std::string_view kDefaultSectionName = "DEFAULT";

  Config();
  Config(const Config&) = delete;
  Config& operator=(const Config&) = delete;
  Config(Config&&) noexcept;
  Config& operator=(Config&&) noexcept;
  ~Config();

  // Throws ConfigSyntaxError naming the line of the first fault.
  [[nodiscard]] static Config from_text(std::string_view text);
  // Throws ConfigSyntaxError, also when the file cannot be read or is not a regular file
  // (a folder or a device would read as an empty or endless text).
  [[nodiscard]] static Config from_file(const std::filesystem::path& path);

  // The file the configuration was read from; empty for a text.
  [[nodiscard]] const std::string& origin() const { return origin_; }

  // Sections in the order of the text, [DEFAULT] not among them.
  [[nodiscard]] std::vector<const ConfigSection*> sections() const;
  [[nodiscard]] const ConfigSection& get_default_section() const { return *default_section_; }

  // Appends a section; throws ConfigSyntaxError when one of that name and key exists.
  ConfigSection& add_section(std::string name, std::string key = {});

  // The configuration as text that from_text reads back to the same sections.
  [[nodiscard]] std::string to_text() const;

 private:
  std::unique_ptr<ConfigSection> default_section_;
  std::vector<std::unique_ptr<ConfigSection>> sections_;
  std::string origin_;
};

}  // namespace quarn_harness

#endif  // ROUTER_HARNESS_CONFIG_H_
