// The global settings of the executor, read from the JSON text that the caller sends:
// the RAM budget and the idle limit of services. Pure and thread-safe.

#ifndef ROUTER_SRC_SCRIPT_RUNNER_SRC_SCRIPT_RUNNER_GLOBAL_SETTINGS_H_
#define ROUTER_SRC_SCRIPT_RUNNER_SRC_SCRIPT_RUNNER_GLOBAL_SETTINGS_H_

#include <cstdint>
#include <optional>
#include <string_view>

namespace script_runner {

struct GlobalSettings {
  std::optional<std::uint64_t> maximum_ram_usage;  // MB
  std::optional<std::uint64_t> maximum_idle_time;  // seconds

  bool operator==(const GlobalSettings&) const = default;
};

// From {"scriptRunner": {"maximumRamUsage": N, "maximumIdleTime": N}} (a leading byte-order
// mark is skipped); a member is set only when it is a non-negative integer that fits in 64
// bits. Empty text, text that does not parse, or a document without a "scriptRunner"
// object give two empty settings; nothing is reported.
[[nodiscard]] GlobalSettings parse_global_settings(std::string_view json_text);

}  // namespace script_runner

#endif  // ROUTER_SRC_SCRIPT_RUNNER_SRC_SCRIPT_RUNNER_GLOBAL_SETTINGS_H_
