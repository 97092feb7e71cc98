// The rule that turns a service's memory setting and the machine's physical memory into
// its isolate's maximum heap, with the warnings that explain each correction. Pure and
// thread-safe; the service logs the warnings.

#ifndef ROUTER_SRC_SCRIPT_RUNNER_SRC_SCRIPT_RUNNER_HEAP_RULE_H_
#define ROUTER_SRC_SCRIPT_RUNNER_SRC_SCRIPT_RUNNER_HEAP_RULE_H_

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace script_runner {

// Where a service's maximum heap setting came from.
enum class HeapSetting {
  Configured,  // the caller's max_heap_size
  Budget,      // the service's share of the RAM budget
};

struct HeapDecision {
  // Empty: the engine's own default applies.
  std::optional<std::uint64_t> max_heap_size;
  std::vector<std::string> warnings;
};

// Sizes in MB. With `total_memory` known: the setting, or 25 % of the memory without one;
// a setting below 256 is replaced (by 25 % of the memory, or by 256 for a budget share), a
// heap above 32768 limited to it, and then any heap above 80 % of the memory limited to
// that. With `total_memory` 0 the setting stands as it is.
[[nodiscard]] HeapDecision decide_max_heap_size(std::uint64_t total_memory,
                                                std::optional<std::uint64_t> setting,
                                                HeapSetting origin);

}  // namespace script_runner

#endif  // ROUTER_SRC_SCRIPT_RUNNER_SRC_SCRIPT_RUNNER_HEAP_RULE_H_
