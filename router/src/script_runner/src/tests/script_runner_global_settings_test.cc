/*
 * Feeds parse_global_settings() a table of JSON texts and compares the RAM and idle-time values it
 * returns. Values are taken from the scriptRunner section and accepted as whole, unsigned numbers
 * of up to 64 bits. Other input, broken JSON and empty text included, leaves the setting without a
 * value and throws nothing. A last test checks that a setting of 0 differs from one that is
 * absent.
 */
#include "script_runner_global_settings.h"

#include <cstdint>
#include <optional>
#include <string>

#include <gtest/gtest.h>

namespace script_runner {
namespace {

struct SettingsCase {
  // Also the name of the test in the suite, so it has to be unique and made of letters, digits and
  // underscores.
  const char* description;
  std::string json;
  std::optional<std::uint64_t> ram;
  std::optional<std::uint64_t> idle;
};

// GoogleTest finds this by its name and prints the description in a failure instead of the bytes
// of the struct.
void PrintTo(const SettingsCase& c, std::ostream* os) { *os << c.description; }

class script_runner_e2e_global_settings : public ::testing::TestWithParam<SettingsCase> {};

TEST_P(script_runner_e2e_global_settings, parses) {
  const SettingsCase& c = GetParam();
  const GlobalSettings settings = parse_global_settings(c.json);
  EXPECT_EQ(settings.maximum_ram_usage, c.ram);
  EXPECT_EQ(settings.maximum_idle_time, c.idle);
}

// The boundary is 2^64 - 1 = 18446744073709551615, which is kept exactly. One more no longer fits
// and gives no value, neither wrapped to 0 nor cut to the largest.
INSTANTIATE_TEST_SUITE_P(
    table, script_runner_e2e_global_settings,
    ::testing::Values(
        SettingsCase{"both", R"({"scriptRunner":{"maximumRamUsage":4096,"maximumIdleTime":60}})",
                     4096, 60},
        SettingsCase{"byte_order_mark",
                     "\xEF\xBB\xBF{\"scriptRunner\":{\"maximumRamUsage\":2048}}", 2048,
                     std::nullopt},
        SettingsCase{"negative_and_fraction",
                     R"({"scriptRunner":{"maximumRamUsage":-1,"maximumIdleTime":1.5}})",
                     std::nullopt, std::nullopt},
        SettingsCase{"largest", R"({"scriptRunner":{"maximumRamUsage":18446744073709551615}})",
                     18446744073709551615ULL, std::nullopt},
        SettingsCase{"beyond_64_bits",
                     R"({"scriptRunner":{"maximumRamUsage":18446744073709551616}})",
                     std::nullopt, std::nullopt},
        SettingsCase{"string_number", R"({"scriptRunner":{"maximumIdleTime":"60"}})",
                     std::nullopt, std::nullopt},
        SettingsCase{"bad_json", R"({"scriptRunner":{"maximumRamUsage":4096)", std::nullopt,
                     std::nullopt},
        SettingsCase{"not_an_object", "[1]", std::nullopt, std::nullopt},
        SettingsCase{"section_not_an_object", R"({"scriptRunner":4096})", std::nullopt,
                     std::nullopt},
        SettingsCase{"section_missing", R"({"maximumRamUsage":4096})", std::nullopt,
                     std::nullopt},
        SettingsCase{"empty", "", std::nullopt, std::nullopt}),
    [](const auto& info) { return std::string(info.param.description); });

TEST(script_runner_e2e_global_settings_compare, same_presence_and_value) {
  EXPECT_EQ(parse_global_settings(R"({"scriptRunner":{"maximumRamUsage":0}})"),
            (GlobalSettings{0, std::nullopt}));
  EXPECT_NE(parse_global_settings(R"({"scriptRunner":{"maximumRamUsage":0}})"), GlobalSettings{});
}

}  // namespace
}  // namespace script_runner
