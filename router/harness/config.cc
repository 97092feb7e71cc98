/*
 * Parses INI-style text into sections of options and writes it back as text. from_file reads a
 * file and passes its text to from_text, which walks the lines and fills either the default
 * section or a newly added one. Every other section points to the default section and falls back
 * to it when an option is looked up. Errors are thrown as ConfigSyntaxError and gain context on
 * the way out: first the line number, then the path.
 */
#include "router/harness/config.h"

#include <fstream>
#include <sstream>

namespace quarn_harness {

namespace {

// Includes '\r' so that lines ending in CRLF parse like plain ones; '\n' is already removed by the
// line split.
constexpr std::string_view kBlanks = " \t\r";

std::string_view trim(std::string_view text) {
  const auto first = text.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(kBlanks);
  return text.substr(first, last - first + 1);
}

// The colon is excluded, which keeps the split of a header into name and key unambiguous.
bool is_name_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '-' || c == '.';
}

bool is_name(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text) {
    if (!is_name_char(c)) return false;
  }
  return true;
}

// from_text recognises errors that already carry a position by this "line " prefix, so the two
// must change together.
[[noreturn]] void fail_at(size_t line, const std::string& what) {
  throw ConfigSyntaxError("line " + std::to_string(line) + ": " + what);
}

}  // namespace

ConfigSection::ConfigSection(std::string name, std::string key, const ConfigSection* defaults)
    : name(std::move(name)), key(std::move(key)), defaults_(defaults) {}

std::optional<std::string> ConfigSection::get(std::string_view option) const {
  for (const auto& [name, value] : options_) {
    if (name == option) return value;
  }
  // The section's own options win. The default section has no defaults itself, so the recursion
  // ends after one step.
  if (defaults_ != nullptr) return defaults_->get(option);
  return std::nullopt;
}

size_t ConfigSection::line_of(std::string_view option) const {
  for (size_t i = 0; i < options_.size(); ++i) {
    if (options_[i].first == option) return lines_[i];
  }
  // Lines count from 1, so 0 means not set here, even if get would find the option in the
  // defaults.
  return 0;
}

void ConfigSection::set(std::string option, std::string value, size_t line) {
  // Only this section's options are compared, so overriding a default is no duplicate.
  for (const auto& existing : options_) {
    if (existing.first == option) {
      throw ConfigSyntaxError("option '" + option + "' given twice in [" + name +
                              (key.empty() ? "" : ":" + key) + "]");
    }
  }
  // options_ and lines_ run in parallel by index; line_of relies on both growing together.
  options_.emplace_back(std::move(option), std::move(value));
  lines_.push_back(line);
}

Config::Config()
    : default_section_(
          std::make_unique<ConfigSection>(std::string(kDefaultSectionName), "", nullptr)) {}
Config::Config(Config&&) noexcept = default;
Config& Config::operator=(Config&&) noexcept = default;
Config::~Config() = default;

std::vector<const ConfigSection*> Config::sections() const {
  std::vector<const ConfigSection*> result;
  result.reserve(sections_.size());
  for (const auto& section : sections_) result.push_back(section.get());
  return result;
}

ConfigSection& Config::add_section(std::string name, std::string key) {
  for (const auto& section : sections_) {
    // Name and key together identify a section: [a] and [a:b] can coexist, but a second [a:b] is
    // refused.
    if (section->name == name && section->key == key) {
      throw ConfigSyntaxError("section [" + name + (key.empty() ? "" : ":" + key) +
                              "] given twice");
    }
  }
  sections_.push_back(
      std::make_unique<ConfigSection>(std::move(name), std::move(key), default_section_.get()));
  // The reference stays valid when sections_ grows, because the vector moves the owning pointers
  // and not the sections.
  return *sections_.back();
}

Config Config::from_text(std::string_view text) {
  Config config;
  ConfigSection* current = nullptr;
  size_t line_number = 0;
  while (!text.empty()) {
    ++line_number;
    const auto end = text.find('\n');
    const std::string_view raw = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);

    const std::string_view line = trim(raw);
    // '#' starts a comment only as the first non-blank character; in "a=1 # x" the value is "1 #
    // x".
    if (line.empty() || line.front() == '#') continue;

    if (line.front() == '[') {
      if (line.back() != ']') fail_at(line_number, "section header lacks its closing ']'");
      // The line has at least two characters here, since a lone '[' failed the check for ']'.
      const std::string_view inner = line.substr(1, line.size() - 2);
      const auto colon = inner.find(':');
      const std::string_view name = inner.substr(0, colon);
      const std::string_view key =
          colon == std::string_view::npos ? std::string_view{} : inner.substr(colon + 1);
      if (!is_name(name)) fail_at(line_number, "invalid section name '" + std::string(inner) + "'");
      // Testing the colon rather than the key makes "[name:]" an error instead of a section
      // without key.
      if (colon != std::string_view::npos && !is_name(key)) {
        fail_at(line_number, "invalid section key in '" + std::string(inner) + "'");
      }
      try {
        if (name == kDefaultSectionName) {
          if (!key.empty()) fail_at(line_number, "[DEFAULT] takes no key");
          // [DEFAULT] may appear repeatedly and after other sections: its options accumulate, and
          // lookups consult them only when get is called.
          current = config.default_section_.get();
        } else {
          current = &config.add_section(std::string(name), std::string(key));
        }
      } catch (const ConfigSyntaxError& e) {
        // The error about a key on [DEFAULT] already names its line; those from add_section do
        // not.
        if (std::string_view(e.what()).starts_with("line ")) throw;
        fail_at(line_number, e.what());
      }
      continue;
    }

    // Splits at the first '=', so "a=b=c" gives option "a" the value "b=c".
    const auto equals = line.find('=');
    if (equals == std::string_view::npos) fail_at(line_number, "expected option=value");
    const std::string_view option = trim(line.substr(0, equals));
    if (!is_name(option)) fail_at(line_number, "invalid option name '" + std::string(option) + "'");
    if (current == nullptr) fail_at(line_number, "option outside of a section");
    try {
      current->set(std::string(option), std::string(trim(line.substr(equals + 1))), line_number);
    } catch (const ConfigSyntaxError& e) {
      fail_at(line_number, e.what());
    }
  }
  return config;
}

Config Config::from_file(const std::filesystem::path& path) {
  std::error_code ec;
  const auto status = std::filesystem::status(path, ec);
  // Opening a directory as a stream can succeed on some platforms, so it is refused here. A
  // missing path falls through to the open failure below.
  if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status)) {
    throw ConfigSyntaxError("cannot read configuration file '" + path.string() +
                            "': not a regular file");
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) throw ConfigSyntaxError("cannot read configuration file '" + path.string() + "'");
  std::ostringstream text;
  text << in.rdbuf();
  // An empty file sets the fail bit on text, not the bad bit on in, so it yields an empty
  // configuration.
  if (in.bad()) throw ConfigSyntaxError("cannot read configuration file '" + path.string() + "'");
  try {
    Config config = from_text(text.str());
    config.origin_ = path.string();
    return config;
  } catch (const ConfigSyntaxError& e) {
    throw ConfigSyntaxError(path.string() + ": " + e.what());
  }
}

std::string Config::to_text() const {
  std::string text;
  const auto write_section = [&text](const ConfigSection& section) {
    text += '[';
    text += section.name;
    if (!section.key.empty()) {
      text += ':';
      text += section.key;
    }
    text += "]\n";
    for (const auto& [option, value] : section.options()) {
      text += option;
      text += '=';
      text += value;
      text += '\n';
    }
  };
  // Defaults are written once, in their own section, and not repeated in the sections that inherit
  // them.
  if (!default_section_->options().empty()) write_section(*default_section_);
  for (const auto& section : sections_) {
    if (!text.empty()) text += '\n';
    write_section(*section);
  }
  return text;
}

}  // namespace quarn_harness
