/*
 * Runs decide_max_heap_size() over a table of memory sizes and settings in MB, and compares both
 * the chosen heap and the exact warnings. Without a setting the heap is a quarter of the memory. A
 * setting is held between 256 MB and the smaller of 32 GB and 80 percent of the memory, and its
 * origin decides what happens below the minimum.
 */
#include "script_runner_heap_rule.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace script_runner {
namespace {

struct HeapCase {
  const char* description;
  // 0 stands for a memory size that could not be found out.
  std::uint64_t total_memory;
  std::optional<std::uint64_t> setting;
  // Matters below the minimum: a configured 100 is dropped for the default of 4096, while a budget
  // share of 204 is raised to 256.
  HeapSetting origin;
  std::optional<std::uint64_t> expected_heap;
  // Compared as a whole, so the order and the wording of the warnings count.
  std::vector<std::string> expected_warnings;
};

void PrintTo(const HeapCase& c, std::ostream* os) { *os << c.description; }

class script_runner_e2e_heap_rule : public ::testing::TestWithParam<HeapCase> {};

TEST_P(script_runner_e2e_heap_rule, decides_heap_and_warnings) {
  const HeapCase& c = GetParam();
  const HeapDecision decision = decide_max_heap_size(c.total_memory, c.setting, c.origin);
  EXPECT_EQ(decision.max_heap_size, c.expected_heap);
  EXPECT_EQ(decision.warnings, c.expected_warnings);
}

// The 32 GB limit is applied before the 80 percent one. With 65536 MB, 40000 is cut to 32768,
// which is below 80 percent (52428), so one warning results. With 16384 MB, the largest 64-bit
// share is first cut to 32768 and then to 13107 (16384 * 0.8 = 13107.2, rounded down), which gives
// two warnings in that order. With unknown memory a setting of 2048 is used as it is, and without
// a setting no heap size is returned.
INSTANTIATE_TEST_SUITE_P(
    table, script_runner_e2e_heap_rule,
    ::testing::Values(
        HeapCase{"default_is_a_quarter", 16384, std::nullopt, HeapSetting::Configured, 4096, {}},
        HeapCase{"setting_below_minimum",
                 16384,
                 100,
                 HeapSetting::Configured,
                 4096,
                 {"The configured maximumRamUsage=100 is lower than the minimum allowed value of "
                  "256MB, ignoring configuration, using default (25% of the system memory: "
                  "4096MB)."}},
        HeapCase{"setting_above_32_gb",
                 65536,
                 40000,
                 HeapSetting::Configured,
                 32768,
                 {"Limiting the maximumRamUsage to the largest possible heap space of 32GB."}},
        HeapCase{"setting_above_80_percent",
                 16384,
                 20000,
                 HeapSetting::Configured,
                 13107,
                 {"The configured maximumRamUsage=20000 exceeds the maximum allowed value 13107 "
                  "(80% of the system memory 16GB) ignoring configuration, using max RAM "
                  "possible."}},
        HeapCase{"unknown_memory_with_setting",
                 0,
                 2048,
                 HeapSetting::Configured,
                 2048,
                 {"Unable to retrieve the available system memory, using the configured value of "
                  "maximumRamUsage=2048"}},
        HeapCase{"unknown_memory_without_setting", 0, std::nullopt, HeapSetting::Configured,
                 std::nullopt, {}},
        HeapCase{"setting_in_range", 16384, 256, HeapSetting::Configured, 256, {}},
        HeapCase{"budget_share_below_minimum",
                 16384,
                 204,
                 HeapSetting::Budget,
                 256,
                 {"The maximumRamUsage share 204 is lower than the minimum allowed value of "
                  "256MB, using 256MB."}},
        HeapCase{"budget_share_in_range", 16384, 1024, HeapSetting::Budget, 1024, {}},
        HeapCase{"budget_share_above_80_percent",
                 16384,
                 18446744073709551615ULL,
                 HeapSetting::Budget,
                 13107,
                 {"Limiting the maximumRamUsage to the largest possible heap space of 32GB.",
                  "The configured maximumRamUsage=32768 exceeds the maximum allowed value 13107 "
                  "(80% of the system memory 16GB) ignoring configuration, using max RAM "
                  "possible."}}),
    [](const auto& info) { return std::string(info.param.description); });

}  // namespace
}  // namespace script_runner
