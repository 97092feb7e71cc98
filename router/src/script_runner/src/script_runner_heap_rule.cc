/*
 * Picks a heap size in MB from the setting or the machine's memory and corrects it in steps: first
 * against the fixed range of 256 to 32768, then against a share of the physical memory. Each
 * correction adds a warning to the returned decision.
 */
#include "script_runner_heap_rule.h"

#include "utils/utils_string.h"

namespace script_runner {

namespace {

constexpr std::uint64_t k_min_heap = 256;
constexpr std::uint64_t k_max_heap = 32768;

using ull = unsigned long long;

}  // namespace

HeapDecision decide_max_heap_size(std::uint64_t total_memory,
                                  std::optional<std::uint64_t> setting, HeapSetting origin) {
  HeapDecision decision;
  // Without a known total the percentages cannot be computed, and the fixed range is not applied
  // either; with no setting the decision stays empty.
  if (total_memory == 0) {
    if (setting) {
      decision.warnings.push_back(shcore::str_format(
          "Unable to retrieve the available system memory, using the configured value of "
          "maximumRamUsage=%llu",
          static_cast<ull>(*setting)));
      decision.max_heap_size = setting;
    }
    return decision;
  }

  const auto default_heap = static_cast<std::uint64_t>(static_cast<double>(total_memory) * 0.25);
  const auto limit = static_cast<std::uint64_t>(static_cast<double>(total_memory) * 0.8);
  std::uint64_t heap = setting.value_or(default_heap);
  // On 800 MB a setting of 100 becomes 200 when configured (25 %) and 256 when it is a budget
  // share.
  if (heap < k_min_heap) {
    if (origin == HeapSetting::Budget) {
      decision.warnings.push_back(shcore::str_format(
          "The maximumRamUsage share %llu is lower than the minimum allowed value of 256MB, "
          "using 256MB.",
          static_cast<ull>(heap)));
      heap = k_min_heap;
    } else {
      decision.warnings.push_back(shcore::str_format(
          "The configured maximumRamUsage=%llu is lower than the minimum allowed value of "
          "256MB, ignoring configuration, using default (25%% of the system memory: %lluMB).",
          static_cast<ull>(heap), static_cast<ull>(default_heap)));
      heap = default_heap;
    }
  } else if (heap > k_max_heap) {
    decision.warnings.emplace_back(
        "Limiting the maximumRamUsage to the largest possible heap space of 32GB.");
    heap = k_max_heap;
  }
  // Comes last so that it also bounds the 256 minimum: on 300 MB a budget share of 100 is raised
  // to 256 and then cut to 240.
  if (heap > limit) {
    decision.warnings.push_back(shcore::str_format(
        "The configured maximumRamUsage=%llu exceeds the maximum allowed value %llu (80%% of "
        "the system memory %lluGB) ignoring configuration, using max RAM possible.",
        static_cast<ull>(heap), static_cast<ull>(limit), static_cast<ull>(total_memory >> 10)));
    heap = limit;
  }
  decision.max_heap_size = heap;
  return decision;
}

}  // namespace script_runner
