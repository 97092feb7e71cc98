/*
 * Checks how get_parameter_string turns a list of values into the JavaScript source of an argument
 * list. One table compares complete renderings; a second holds values that must be refused with a
 * fixed message, whether passed directly or buried in containers. The remaining tests build nested
 * arrays and a map that contains itself to pin down the depth limit.
 */
#include "script_runner_parameter_string.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "objects/polyglot_date.h"
#include "script_runner_limits.h"
#include "utils/tests/test_objects.h"

namespace script_runner {
namespace {

using shcore::Value;
using shcore::test::array_of;
using shcore::test::map_of;

// The description doubles as the test name, so it has to be unique in its table and use only
// letters, digits and underscores, as GoogleTest demands.
struct Rendering {
  const char* description;
  std::vector<Value> parameters;
  std::string expected;
};

// GoogleTest finds this overload by argument type and prints the description; otherwise it would
// dump the raw bytes of the struct.
void PrintTo(const Rendering& rendering, std::ostream* os) { *os << rendering.description; }

class js_execute_parameter_string : public ::testing::TestWithParam<Rendering> {};

TEST_P(js_execute_parameter_string, renders_literals) {
  EXPECT_EQ(get_parameter_string(GetParam().parameters), GetParam().expected);
}

// Up to this magnitude a double holds every integer exactly, so the renderer writes plain numbers
// up to and including it and adds the suffix n beyond.
const std::uint64_t k_two_to_the_53 = std::uint64_t{1} << 53;
// No double equals this value, so a detour through floating point would change its digits.
const std::uint64_t k_two_to_the_60_plus_1 = (std::uint64_t{1} << 60) + 1;

// Direct strings become template literals. There JavaScript reads a raw carriage return as a line
// feed, so \r is escaped while \n may stay, and ${ is escaped so that nothing is evaluated.
// Strings in containers are double-quoted and escape line feeds, control characters and
// U+2028/2029 instead, but leave ${ alone. Keys are written as computed keys, ["k"], which keeps
// __proto__ an ordinary key. Direct parameters are joined by "," and container elements by ", ".
INSTANTIATE_TEST_SUITE_P(
    table, js_execute_parameter_string,
    ::testing::Values(
        Rendering{"none", {}, ""},
        Rendering{"scalars_and_apostrophe", {Value(1), Value("it's"), Value(nullptr), Value()},
                  "1,`it's`,null,undefined"},
        Rendering{"carriage_return", {Value("a\rb")}, "`a\\rb`"},
        Rendering{"crlf", {Value("a\r\nb")}, "`a\\r\nb`"},
        Rendering{"backtick_placeholder_backslashes",
                  {Value("a`b${1+1}\\n\\")},
                  "`a\\`b\\${1+1}\\\\n\\\\`"},
        Rendering{"line_separator_stays", {Value("a\xE2\x80\xA8z")}, "`a\xE2\x80\xA8z`"},
        Rendering{"nul_byte", {Value(std::string("a\0b", 3))}, "`a\\x00b`"},
        Rendering{"line_feed_in_array", {array_of({Value("a\nb"), Value(1)})}, "[\"a\\nb\", 1]"},
        Rendering{"line_feed_in_map", {map_of({{"k", Value("a\nb")}})}, "{[\"k\"]: \"a\\nb\"}"},
        Rendering{"proto_key", {map_of({{"__proto__", Value(1)}})}, "{[\"__proto__\"]: 1}"},
        Rendering{"escaped_key", {map_of({{"a\"]: 0, [\"b", Value(1)}})},
                  "{[\"a\\\"]: 0, [\\\"b\"]: 1}"},
        Rendering{"nested_string_escapes",
                  {array_of({Value("\"\\\x01\t`${}\xE2\x80\xA8\xE2\x80\xA9")})},
                  "[\"\\\"\\\\\\u0001\\t`${}\\u2028\\u2029\"]"},
        Rendering{"not_a_number", {Value(std::nan(""))}, "NaN"},
        Rendering{"infinities",
                  {array_of({Value(std::numeric_limits<double>::infinity()),
                             Value(-std::numeric_limits<double>::infinity())})},
                  "[Infinity, -Infinity]"},
        Rendering{"float", {Value(1.5), Value(-0.25)}, "1.5,-0.25"},
        Rendering{"two_to_the_53_is_a_number",
                  {Value(k_two_to_the_53), Value(-static_cast<std::int64_t>(k_two_to_the_53))},
                  "9007199254740992,-9007199254740992"},
        Rendering{"beyond_two_to_the_53_is_a_bigint",
                  {Value(k_two_to_the_60_plus_1),
                   Value(-static_cast<std::int64_t>(k_two_to_the_60_plus_1)),
                   map_of({{"u", Value(std::numeric_limits<std::uint64_t>::max())}})},
                  "1152921504606846977n,-1152921504606846977n,{[\"u\"]: 18446744073709551615n}"},
        Rendering{"bools_and_empty_containers",
                  {Value(true), Value(false), array_of({}), Value(shcore::make_dict())},
                  "true,false,[],{}"},
        Rendering{"nested_containers",
                  {array_of({map_of({{"a", array_of({Value(nullptr), Value()})}})})},
                  "[{[\"a\"]: [null, undefined]}]"}),
    [](const auto& info) { return std::string(info.param.description); });

struct Refusal {
  const char* description;
  Value parameter;
};

void PrintTo(const Refusal& refusal, std::ostream* os) { *os << refusal.description; }

class js_execute_parameter_refusal : public ::testing::TestWithParam<Refusal> {};

// The accepted 1 in front shows that a later bad parameter still fails the whole list. The
// exception is caught by hand because its message is compared as well.
TEST_P(js_execute_parameter_refusal, refuses_binary_and_objects) {
  try {
    (void)get_parameter_string({Value(1), GetParam().parameter});
    FAIL() << "no exception";
  } catch (const std::invalid_argument& error) {
    EXPECT_STREQ(error.what(), k_refused_parameter);
  }
}

// The last three cases hide the refused value inside containers, so the check has to be made at
// every level and not just on the parameter itself.
INSTANTIATE_TEST_SUITE_P(
    table, js_execute_parameter_refusal,
    ::testing::Values(
        Refusal{"binary", Value("ab", true)},
        Refusal{"date", Value(std::make_shared<shcore::polyglot::Date>(2024, 1, 29))},
        Refusal{"script_object", shcore::test::script_object()},
        Refusal{"binary_in_array", array_of({Value(1), Value("ab", true)})},
        Refusal{"date_in_map",
                map_of({{"d", Value(std::make_shared<shcore::polyglot::Date>(2024, 1, 29))}})},
        Refusal{"object_deep_inside", array_of({map_of({{"o", shcore::test::script_object()}})})}),
    [](const auto& info) { return std::string(info.param.description); });

// Wraps the number 1 in the given number of arrays: 0 levels give 1, and 2 levels give [[1]].
Value nested_arrays(std::size_t levels) {
  Value value(1);
  for (std::size_t i = 0; i < levels; ++i) value = array_of({value});
  return value;
}

TEST(js_execute_parameter_depth, allows_the_limit_and_refuses_beyond_it) {
  // Each level adds two brackets around the single digit, so two levels give the 5 characters of
  // [[1]], or 2 * 2 + 1.
  EXPECT_EQ(get_parameter_string({nested_arrays(k_max_nesting_depth)}).size(),
            2 * k_max_nesting_depth + 1);
  EXPECT_THROW(
      {
        try {
          (void)get_parameter_string({nested_arrays(k_max_nesting_depth + 1)});
        } catch (const std::invalid_argument& error) {
          EXPECT_STREQ(error.what(), k_nested_too_deeply);
          // Rethrown so that EXPECT_THROW also sees the exception; one call thus checks both
          // message and type.
          throw;
        }
      },
      std::invalid_argument);
}

TEST(js_execute_parameter_depth, refuses_a_cyclic_map) {
  auto map = shcore::make_dict();
  // The map now holds itself, so rendering it has no natural end and must stop with an exception.
  map->emplace("self", Value(map));
  EXPECT_THROW((void)get_parameter_string({Value(map)}), std::invalid_argument);
  map->clear();  // breaks the cycle so that the map is freed
}

}  // namespace
}  // namespace script_runner
