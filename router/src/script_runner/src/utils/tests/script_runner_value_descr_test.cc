/*
 * Pins the text a Value turns into along three routes: descr for display, repr for an escaped
 * form, and json. Each table pairs a value with its exact expected text, so the differences
 * between the routes can be read side by side. The float 1234567, for instance, gives 1234567 from
 * descr but 1.23457e+06 from repr. Map entries appear in key order, whatever order the literal
 * lists them in.
 */
#include "script_runner_value.h"

#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "utils/tests/test_objects.h"

namespace shcore {
namespace {

using test::array_of;
using test::map_of;

// Mixes a number, a string and a map inside one array, so a single value exercises nesting,
// quoting and separators.
Value sample() { return array_of({Value(1), Value("a"), map_of({{"k", Value(nullptr)}})}); }

TEST(shcore_json, DescriptionTable) {
  struct Case {
    const char* what;
    Value value;
    const char* single_line;
    const char* indented;
  };
  const Case cases[] = {
      {"undefined", Value(), "undefined", "undefined"},
      {"null", Value(nullptr), "null", "null"},
      {"bool", Value(false), "false", "false"},
      {"bare string", Value("a\"b"), "a\"b", "a\"b"},
      {"binary", Value(std::string("\x00\xFF", 2), true), "0x00FF", "0x00FF"},
      {"integer", Value(std::numeric_limits<std::int64_t>::min()), "-9223372036854775808",
       "-9223372036854775808"},
      {"unsigned", Value(std::numeric_limits<std::uint64_t>::max()), "18446744073709551615",
       "18446744073709551615"},
      {"float", Value(1234567.0), "1234567", "1234567"},
      {"float half", Value(0.5), "0.5", "0.5"},
      {"float large", Value(1e20), "1e20", "1e20"},
      {"float NaN", Value(std::numeric_limits<double>::quiet_NaN()), "0", "0"},
      {"script object", test::script_object(), "<TestScriptObject>", "<TestScriptObject>"},
      {"native object", Value(std::make_shared<test::Row_bridge>()), "", ""},
      {"sample", sample(), "[1, \"a\", {\"k\": null}]",
       "[\n    1, \n    \"a\", \n    {\n        \"k\": null\n    }\n]"},
      {"string in array", array_of({Value("a\"b\\")}), "[\"a\\\"b\\\\\"]",
       "[\n    \"a\\\"b\\\\\"\n]"},
      {"empty map", Value(make_dict()), "{}", "{}"},
      {"empty array", array_of({}), "[]", "[]"},
      {"nested empty array", array_of({array_of({})}), "[[]]", "[\n    []\n]"},
      {"map", map_of({{"b", array_of({Value(true)})}, {"a", Value(1)}}),
       "{\"a\": 1, \"b\": [true]}", "{\n    \"a\": 1, \n    \"b\": [\n        true\n    ]\n}"},
      {"binary in array", array_of({Value("\x01", true)}), "[0x01]", "[\n    0x01\n]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.value.descr(false), c.single_line);
    EXPECT_EQ(c.value.descr(true), c.indented);
  }
  std::string out = "prefix:";
  // The text is added behind what the string already holds. An indent of -1 asks for the
  // single-line form, and the quote character makes even a top-level string quoted.
  EXPECT_EQ(Value("x").append_descr(out, -1, '\''), "prefix:'x'");
}

TEST(shcore_json, RepresentationTable) {
  struct Case {
    Value value;
    const char* expected;
  };
  // Control characters and bytes outside ASCII are escaped byte by byte, so the two-byte é becomes
  // \xc3\xa9. Both quote marks are escaped too, although double quotes enclose the text. Floats
  // keep six significant digits, and objects give empty text.
  const Case cases[] = {
      {Value(), "undefined"},
      {Value(nullptr), "null"},
      {Value(true), "true"},
      {Value("it's \"ok\"\t"), "\"it\\'s \\\"ok\\\"\\x09\""},
      {Value("\xC3\xA9"), "\"\\xc3\\xa9\""},
      {Value("back\\slash\x7F"), "\"back\\\\slash\\x7f\""},
      {Value(0.1), "0.1"},
      {Value(1234567.0), "1.23457e+06"},
      {Value(3.14159), "3.14159"},
      {Value(1e20), "1e+20"},
      {Value(std::string("\x00\xFF", 2), true), "0x00FF"},
      {Value(-3), "-3"},
      {map_of({{"b", Value(1)}, {"a", Value(true)}}), "{\"a\": true, \"b\": 1}"},
      {array_of({Value("x"), Value(2.5), array_of({})}), "[\"x\", 2.5, []]"},
      {test::script_object(), ""},
      {Value(std::make_shared<test::Row_bridge>()), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(c.value.repr(), c.expected);
  }
}

TEST(shcore_json, ValueJson) {
  // JSON has no undefined, so the whole member is dropped, key included; an undefined value on its
  // own gives empty text.
  EXPECT_EQ(map_of({{"x", Value()}}).json(false), "{}");
  EXPECT_EQ(sample().json(false), "[1,\"a\",{\"k\":null}]");
  EXPECT_EQ(map_of({{"a", Value(1)}}).json(true), "{\n    \"a\": 1\n}");
  EXPECT_EQ(Value().json(false), "");
}

}  // namespace
}  // namespace shcore
