/*
 * Collects published configuration options in one process-wide list and prints them as text. An
 * exposer tags each option with its own section or the common one and with its dump mode, then
 * appends it. Appending, copying and clearing take the same mutex, so options published from
 * several threads end up in one consistent list.
 */
#include "router/harness/config_exposer.h"

#include <array>
#include <charconv>
#include <mutex>

namespace quarn_harness {

namespace {

struct ExposureDump {
  std::mutex mutex;
  std::vector<ExposedOption> options;
};

ExposureDump& dump() {
  // A function-local static is built on first use and its initialization is thread-safe, so
  // publishing works even during static initialization.
  static ExposureDump instance;
  return instance;
}

}  // namespace

// default_section is kept as a reference, so the section passed in must outlive the exposer;
// section_id is copied.
SectionConfigExposer::SectionConfigExposer(bool initial, const ConfigSection& default_section,
                                           const SectionId& section_id)
    : mode(initial ? 0 : 1),
      default_section(default_section),
      section_id(section_id),
      common_section_id("common", "") {}

SectionConfigExposer::~SectionConfigExposer() = default;

void SectionConfigExposer::expose_option(std::string_view name, const OptionValue& value,
                                         const OptionValue& default_value, bool is_common) {
  // Built before the lock is taken, which keeps the string copies out of the critical section.
  ExposedOption option{is_common ? common_section_id : section_id, mode, std::string(name), value,
                       default_value};
  auto& target = dump();
  std::lock_guard lock(target.mutex);
  target.options.push_back(std::move(option));
}

std::vector<ExposedOption> exposure_dump() {
  auto& target = dump();
  std::lock_guard lock(target.mutex);
  // The copy is made while the lock is still held, so the caller's list is unaffected by later
  // publishing or clearing.
  return target.options;
}

void clear_exposure_dump() {
  auto& target = dump();
  std::lock_guard lock(target.mutex);
  target.options.clear();
}

std::string to_string(const OptionValue& value) {
  struct Printer {
    std::string operator()(std::monostate) const { return "null"; }
    std::string operator()(int64_t v) const { return std::to_string(v); }
    std::string operator()(bool v) const { return v ? "true" : "false"; }
    std::string operator()(double v) const {
      // to_chars writes the shortest text that reads back to the same double: 0.1 gives "0.1" and
      // 1.0 gives "1".
      std::array<char, 64> buffer{};
      const auto [ptr, ec] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), v);
      return ec == std::errc{} ? std::string(buffer.data(), ptr) : std::to_string(v);
    }
    std::string operator()(const std::string& v) const { return "\"" + v + "\""; }
  };
  return std::visit(Printer{}, value);
}

std::string to_string(const ExposedOption& option) {
  // Section ("cache", "a") with ttl 5 and default 10 prints "cache:a ttl=5 (default 10)"; an empty
  // key drops the colon.
  std::string text = option.section_id.first;
  if (!option.section_id.second.empty()) text += ":" + option.section_id.second;
  text += " " + option.name + "=" + to_string(option.value) + " (default " +
          to_string(option.default_value) + ")";
  return text;
}

}  // namespace quarn_harness
