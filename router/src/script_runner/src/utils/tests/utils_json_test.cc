/*
 * Tests JSON_dumper, which builds JSON text call by call, and the json helpers that parse text
 * into rapidjson documents, read typed members and turn documents back into text. The two sides
 * meet in append_json, which parses its input and writes the result, and in the tests that read
 * written numbers back. A dumper must be driven in order: containers are opened and closed in
 * turn, and inside an object a name comes before its value. A call out of order throws
 * std::logic_error and leaves the text and depth as they were. Most tests walk a table of cases
 * and use SCOPED_TRACE, so that a failure tells which row broke.
 */
#include "utils/utils_json.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "utils/tests/test_objects.h"

namespace shcore {
namespace {

using test::array_of;
using test::map_of;

// Renders one value without layout on a fresh dumper, so that no state carries over between cases.
// A binary_limit of 0 means no limit, which is why most callers leave it out.
std::string compact(const Value& value, std::size_t binary_limit = 0) {
  JSON_dumper dumper(false, binary_limit);
  dumper.append_value(value);
  return dumper.str();
}

// Compares the whole what() text, so rewording an error message breaks the tests that use it. Only
// std::runtime_error is caught here; another exception type leaves the helper and gtest reports it
// as a failure of the test. An action that returns normally is recorded as a failure too.
void expect_runtime_error(const std::function<void()>& action, const std::string& message) {
  try {
    action();
    ADD_FAILURE() << "expected std::runtime_error: " << message;
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(e.what(), message);
  }
}

TEST(shcore_json, ResultObjectCompactAndPretty) {
  for (const bool pretty : {false, true}) {
    JSON_dumper dumper(pretty, 0);
    dumper.start_object();
    // Inside an object append_string plays two parts by position: the first call gives the member
    // name "status" and the second its value "ok". The keyed append_value below supplies name and
    // value in one call.
    dumper.append_string("status");
    dumper.append_string("ok");
    dumper.append_value("result", Value(5));
    dumper.end_object();
    EXPECT_EQ(dumper.str(), pretty ? "{\n    \"status\": \"ok\",\n    \"result\": 5\n}"
                                   : "{\"status\":\"ok\",\"result\":5}");
    // Depth counts the containers still open, so it is back at 0 once the object is closed.
    EXPECT_EQ(dumper.depth(), 0);
  }
}

TEST(shcore_json, PrettyLayout) {
  // Empty containers stay on one line even in pretty mode, while filled ones put each entry on its
  // own line, four spaces deeper per level. The member "d" lies inside the object, the array "c"
  // and the outer object, so it is indented by twelve spaces.
  const Value value = map_of({{"a", array_of({})},
                              {"b", Value(make_dict())},
                              {"c", array_of({Value(1), map_of({{"d", Value(nullptr)}})})}});
  JSON_dumper dumper(true, 0);
  dumper.append_value(value);
  EXPECT_EQ(dumper.str(),
            "{\n"
            "    \"a\": [],\n"
            "    \"b\": {},\n"
            "    \"c\": [\n"
            "        1,\n"
            "        {\n"
            "            \"d\": null\n"
            "        }\n"
            "    ]\n"
            "}");
}

TEST(shcore_json, ValuesByKind) {
  struct Case {
    const char* what;
    Value value;
    const char* json;
  };
  const Case cases[] = {
      {"undefined member", map_of({{"a", Value()}, {"b", Value(1)}}), "{\"b\":1}"},
      {"undefined element", array_of({Value(), Value(1), Value()}), "[1]"},
      {"null", Value(nullptr), "null"},
      {"bools", array_of({Value(true), Value(false)}), "[true,false]"},
      {"integers",
       array_of({Value(std::numeric_limits<std::int64_t>::min()),
                 Value(std::numeric_limits<std::uint64_t>::max())}),
       "[-9223372036854775808,18446744073709551615]"},
      {"escapes", Value(std::string("q\"b\\t\tn\nx\x01z\x1F/\x7F\0", 15)),
       "\"q\\\"b\\\\t\\tn\\nx\\u0001z\\u001F/\x7F\\u0000\""},
      {"control letters", Value("\b\f\r"), "\"\\b\\f\\r\""},
      {"utf-8 copied", Value("\xC3\xA9 \xFF"), "\"\xC3\xA9 \xFF\""},
      {"slash kept", Value("a/b"), "\"a/b\""},
      {"binary", Value("abc", true), "\"YWJj\""},
      {"empty binary", Value("", true), "\"\""},
      {"script object", test::script_object(), "{\"class\":\"TestScriptObject\"}"},
      {"native object", Value(std::make_shared<test::Row_bridge>()), "{\"class\":\"Row\"}"},
      {"map keys in order", map_of({{"b", Value(1)}, {"a", Value(2)}}), "{\"a\":2,\"b\":1}"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(compact(c.value), c.json);
  }
}

TEST(shcore_json, DoublesGoThroughTheNumberFormatter) {
  struct Case {
    double value;
    const char* json;
  };
  // A whole number loses its fraction (1.0 gives 1), an exponent has no plus sign, and as many
  // digits are written as are needed to read the same double back, hence 17 for 0.1 + 0.2. NaN and
  // infinity have no JSON form and are written as 0.
  const Case cases[] = {
      {1.0, "1"},
      {0.1, "0.1"},
      {0.1 + 0.2, "0.30000000000000004"},
      {1e20, "1e20"},
      {1.5e-20, "1.5e-20"},
      {-2.5, "-2.5"},
      {123.45, "123.45"},
      {1.7976931348623157e308, "1.7976931348623157e308"},
      {std::numeric_limits<double>::quiet_NaN(), "0"},
      {std::numeric_limits<double>::infinity(), "0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    EXPECT_EQ(compact(Value(c.value)), c.json);
    // The same number goes through append_float in pretty mode as well, since layout may add a
    // line break and indentation but must not change the digits.
    JSON_dumper pretty(true, 0);
    pretty.start_array();
    pretty.append_float(c.value);
    pretty.end_array();
    EXPECT_EQ(pretty.str(), std::string("[\n    ") + c.json + "\n]");
  }
}

TEST(shcore_json, BinaryLimitEncodesOneByteMore) {
  // The limit lets one byte more than its value through. With 2, the bytes "abc" are encoded as
  // YWJj; with 4, all five bytes fit, so the result equals that of any larger limit. Zero switches
  // the limit off instead of leaving one byte.
  const Value data("abcde", true);
  EXPECT_EQ(compact(data, 2), "\"YWJj\"");
  EXPECT_EQ(compact(data, 4), "\"YWJjZGU=\"");
  EXPECT_EQ(compact(data, 5), "\"YWJjZGU=\"");
  EXPECT_EQ(compact(data, 99), "\"YWJjZGU=\"");
  EXPECT_EQ(compact(data, 0), "\"YWJjZGU=\"");
}

TEST(shcore_json, KeyedCallsAndOverloads) {
  JSON_dumper dumper;
  dumper.start_object();
  // An undefined value drops its name too, so "skipped" is missing from the result and "literal"
  // follows the brace without a comma.
  dumper.append_value("skipped", Value());
  dumper.append("literal", "text");
  // A null C string is written as null instead of being read as text.
  dumper.append("null", static_cast<const char*>(nullptr));
  dumper.append("std", std::string("s"));
  // The braces fix the exact integer type of each argument, so these lines also check that a call
  // with that type compiles and finds an overload.
  dumper.append("size", std::size_t{7});
  dumper.append("i64", std::int64_t{-8});
  dumper.append("flag", true);
  dumper.append("d", 0.5);
  dumper.append_null("n");
  dumper.append_int("i", -1);
  dumper.append_uint("u", 2U);
  dumper.append_int64("l", std::int64_t{-3});
  dumper.append_uint64("ul", std::uint64_t{4});
  dumper.append_bool("b", false);
  dumper.append_float("f", 1.25);
  dumper.append_string("s", "v");
  dumper.append("map", make_dict());
  dumper.append("array", std::make_shared<Value::Array_type>());
  // A default-constructed map reference holds no map and gives null, unlike the empty map from
  // make_dict above, which gives {}.
  dumper.append("empty", Value::Map_type_ref());
  dumper.end_object();
  EXPECT_EQ(dumper.str(),
            "{\"literal\":\"text\",\"null\":null,\"std\":\"s\",\"size\":7,\"i64\":-8,"
            "\"flag\":true,\"d\":0.5,\"n\":null,\"i\":-1,\"u\":2,\"l\":-3,\"ul\":4,"
            "\"b\":false,\"f\":1.25,\"s\":\"v\",\"map\":{},\"array\":[],\"empty\":null}");

  JSON_dumper array;
  // The unkeyed calls take plain int, unsigned, long and unsigned long long literals. An overload
  // set that became ambiguous for one of them would stop this block from compiling.
  array.start_array();
  array.append("x");
  array.append(3);
  array.append(3U);
  array.append(-4L);
  array.append(5ULL);
  array.append(Value("v"));
  array.end_array();
  EXPECT_EQ(array.str(), "[\"x\",3,3,-4,5,\"v\"]");
}

TEST(shcore_json, AppendJson) {
  struct Case {
    const char* text;
    const char* json;
  };
  const Case cases[] = {
      {"not json", "null"},
      {"", "null"},
      {"[1] [2]", "null"},
      {"[1.0, 0.1, 1e2, 18446744073709551615, -9223372036854775808]",
       "[1,0.1,100,18446744073709551615,-9223372036854775808]"},
      {"\xEF\xBB\xBF{\"a\" : \"\\u00e9\\n\", \"b\": [true, false, null]}",
       "{\"a\":\"\xC3\xA9\\n\",\"b\":[true,false,null]}"},
      {"\"top\"", "\"top\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    JSON_dumper dumper;
    dumper.append_json(c.text);
    EXPECT_EQ(dumper.str(), c.json);
  }
  JSON_dumper keyed;
  keyed.start_object();
  // The string is taken as a member name, so the parsed text then fills the place of its value and
  // nests inside the open object.
  keyed.append_string("raw");
  keyed.append_json("{\"x\":[]}");
  keyed.end_object();
  EXPECT_EQ(keyed.str(), "{\"raw\":{\"x\":[]}}");
}

// Numbers keep the reader's kinds, and doubles are read correctly rounded: a zero significand
// with a large exponent once read as garbage (0e80 as about 1.3e266).
TEST(shcore_json, NumbersReadAsTheirKindAndValue) {
  enum Kind { k_uint, k_uint64, k_int, k_int64, k_double };
  struct Case {
    const char* text;
    Kind kind;
    double value;
  };
  // The rows sit on both sides of each type limit. 4294967295 is the largest 32-bit unsigned
  // value, so one more needs 64 bits; 18446744073709551616 no longer fits 64 bits and is read as a
  // double. A fraction or an exponent makes a double even when the value is whole, as in 1E2.
  // Numbers too small to represent, such as -1e-400, become zero and keep their sign.
  const Case cases[] = {
      {"0", k_uint, 0},
      {"-0", k_uint, 0},  // an integer zero has no sign
      {"4294967295", k_uint, 4294967295.0},
      {"4294967296", k_uint64, 4294967296.0},
      {"18446744073709551615", k_uint64, 18446744073709551615.0},
      {"18446744073709551616", k_double, 18446744073709551616.0},
      {"-2147483648", k_int, -2147483648.0},
      {"-2147483649", k_int64, -2147483649.0},
      {"-9223372036854775808", k_int64, -9223372036854775808.0},
      {"-9223372036854775809", k_double, -9223372036854775809.0},
      {"123456789012345678901234567890", k_double, 123456789012345678901234567890.0},
      {"0e80", k_double, 0.0},
      {"0.000e300", k_double, 0.0},
      {"0e-80", k_double, 0.0},
      {"-0e80", k_double, -0.0},
      {"-0.0", k_double, -0.0},
      {"1e-400", k_double, 0.0},
      {"-1e-400", k_double, -0.0},
      {"4.9e-324", k_double, 4.9e-324},
      {"0.1", k_double, 0.1},
      {"1E2", k_double, 100.0},
      {"2.5e+3", k_double, 2500.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const json::Document document = json::parse(std::string("[") + c.text + "]");
    ASSERT_FALSE(document.HasParseError());
    const rapidjson::Value& number = document[0];
    EXPECT_EQ(number.IsDouble(), c.kind == k_double);
    // The type checks of rapidjson overlap: a small non-negative integer answers yes to IsInt,
    // IsUint, IsInt64 and IsUint64. Each line therefore rules out the other kinds it could be
    // confused with. For 4294967296, IsUint64 and IsInt64 both hold, and the !IsUint64() term
    // below keeps it from counting as k_int64.
    EXPECT_EQ(number.IsUint() && !number.IsDouble(), c.kind == k_uint);
    EXPECT_EQ(number.IsUint64() && !number.IsUint() && !number.IsDouble(), c.kind == k_uint64);
    EXPECT_EQ(number.IsInt() && !number.IsUint(), c.kind == k_int);
    EXPECT_EQ(number.IsInt64() && !number.IsInt() && !number.IsUint64(), c.kind == k_int64);
    EXPECT_EQ(number.GetDouble(), c.value);
    // -0.0 and 0.0 compare equal, so the line above cannot tell them apart. This check separates
    // "-0e80", which keeps its sign, from "-0", which does not.
    EXPECT_EQ(std::signbit(number.GetDouble()), std::signbit(c.value));
  }
}

TEST(shcore_json, NumbersBeyondTheDoubleRangeAreRefused) {
  struct Case {
    const char* text;
    std::size_t offset;
  };
  // The offset points at the first character of the number, sign included, and not at the place
  // where the overflow shows. In "[1, 2e308]" the digit 2 is at index 4; in the last row three
  // mark bytes and the bracket come before the number, which gives 4 as well.
  const Case cases[] = {{"2e308", 0},
                        {"-2e308", 0},
                        {"1e400", 0},
                        {"[1, 2e308]", 4},
                        {"{\"a\": [true, -2e308]}", 13},
                        {"\xEF\xBB\xBF[2e308]", 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const json::Document document = json::parse(c.text);
    ASSERT_TRUE(document.HasParseError());
    EXPECT_EQ(document.GetParseError(), rapidjson::kParseErrorNumberTooBig);
    EXPECT_EQ(document.GetErrorOffset(), c.offset);
  }
  // This literal is slightly above the largest double but rounds down to it, so it is accepted.
  // What counts is the rounded result, not the decimal text.
  const json::Document largest = json::parse("1.7976931348623158e308");
  ASSERT_FALSE(largest.HasParseError());
  EXPECT_EQ(largest.GetDouble(), std::numeric_limits<double>::max());

  JSON_dumper dumper;
  // One refused number makes the whole text invalid, so null is written instead of an array with
  // the elements read so far.
  dumper.append_json("[1, 2e308]");
  EXPECT_EQ(dumper.str(), "null");
}

TEST(shcore_json, EveryWrittenDoubleReadsBackBitForBit) {
  // The fixed seed gives the same values on each run with the same standard library, so a failure
  // can be repeated.
  std::mt19937_64 random(20261227);
  std::uniform_real_distribution<double> uniform(0.0, 1000.0);
  std::vector<double> values = {990.1841843726787};
  while (values.size() < 100000) {
    values.push_back(uniform(random));
    // Random bit patterns spread over the whole exponent range, including subnormal numbers, which
    // the uniform values between 0 and 1000 hardly reach. Patterns that are NaN or infinite are
    // left out because they are written as 0 and could not read back. A round adds one or two
    // values, so the list may end one above 100000.
    const double pattern = std::bit_cast<double>(random());
    if (std::isfinite(pattern)) values.push_back(pattern);
  }
  for (const double value : values) {
    JSON_dumper dumper;
    dumper.start_array();
    dumper.append_float(value);
    dumper.end_array();
    const json::Document document = json::parse(dumper.str());
    ASSERT_FALSE(document.HasParseError()) << dumper.str();
    const double read = document[0].GetDouble();
    // Comparing bits is stricter than comparing doubles, which would accept 0.0 for -0.0. The
    // assertion ends the test at the first mismatch, so a broken formatter does not report
    // thousands of them.
    ASSERT_EQ(std::bit_cast<std::uint64_t>(read), std::bit_cast<std::uint64_t>(value))
        << dumper.str();
  }
}

TEST(shcore_json, DeepNestingCostsNoStack) {
  // Code that recursed once per level would need 200000 stack frames here, enough to exhaust a
  // usual thread stack. Parsing, writing and destroying the document all have to work without such
  // recursion.
  constexpr std::size_t depth = 200000;
  const std::string text = std::string(depth, '[') + std::string(depth, ']');
  JSON_dumper dumper;
  dumper.append_json(text);
  EXPECT_EQ(dumper.str(), text);
  EXPECT_EQ(json::to_string(json::parse(text)), text);
  // The error path is tried at the same depth: the text ends with all brackets still open and must
  // give a parse error.
  EXPECT_TRUE(json::parse(std::string(depth, '[')).HasParseError());
}

TEST(shcore_json, MisuseThrowsInsteadOfCorrupting) {
  struct Case {
    const char* what;
    std::function<void(JSON_dumper&)> prepare;
    std::function<void(JSON_dumper&)> misuse;
  };
  // In each row prepare makes only legal calls and misuse makes the one call that must be refused.
  // Inside an object the dumper alternates between expecting a name and expecting a value: after
  // "k" and 1 it wants a name again, so the integer 2 is refused, and after "k" alone it wants a
  // value, so the object cannot be closed. At the top level one complete value is the limit,
  // whether it is a number, a container or parsed text.
  const Case cases[] = {
      {"end object with nothing open", [](JSON_dumper&) {}, [](JSON_dumper& d) { d.end_object(); }},
      {"end array with nothing open", [](JSON_dumper&) {}, [](JSON_dumper& d) { d.end_array(); }},
      {"end after a complete value",
       [](JSON_dumper& d) {
         d.start_array();
         d.end_array();
       },
       [](JSON_dumper& d) { d.end_array(); }},
      {"end array inside an object", [](JSON_dumper& d) { d.start_object(); },
       [](JSON_dumper& d) { d.end_array(); }},
      {"end object inside an array", [](JSON_dumper& d) { d.start_array(); },
       [](JSON_dumper& d) { d.end_object(); }},
      {"second top-level value", [](JSON_dumper& d) { d.append_int(1); },
       [](JSON_dumper& d) { d.append_int(2); }},
      {"second top-level object",
       [](JSON_dumper& d) {
         d.start_object();
         d.end_object();
       },
       [](JSON_dumper& d) { d.start_object(); }},
      {"second top-level json", [](JSON_dumper& d) { d.append_json("{}"); },
       [](JSON_dumper& d) { d.append_json("[]"); }},
      {"value where a name belongs", [](JSON_dumper& d) { d.start_object(); },
       [](JSON_dumper& d) { d.append_int(1); }},
      {"second value after a member name",
       [](JSON_dumper& d) {
         d.start_object();
         d.append_string("k");
         d.append_int(1);
       },
       [](JSON_dumper& d) { d.append_int(2); }},
      {"member name without a value",
       [](JSON_dumper& d) {
         d.start_object();
         d.append_string("k");
       },
       [](JSON_dumper& d) { d.end_object(); }},
      {"nested start where a name belongs", [](JSON_dumper& d) { d.start_object(); },
       [](JSON_dumper& d) { d.start_array(); }},
  };
  for (const bool pretty : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (pretty ? " (pretty)" : ""));
      JSON_dumper dumper(pretty, 0);
      c.prepare(dumper);
      // Text and depth are recorded before the wrong call and compared after it, so a dumper that
      // wrote a comma or a bracket before throwing would fail here.
      const std::string before = dumper.str();
      const int depth = dumper.depth();
      EXPECT_THROW(c.misuse(dumper), std::logic_error);
      EXPECT_EQ(dumper.depth(), depth);
      EXPECT_EQ(dumper.str(), before);
    }
  }
}

TEST(shcore_json, ParseHelpers) {
  const json::Document bom = json::parse("\xEF\xBB\xBF{\"a\":1}");
  ASSERT_FALSE(bom.HasParseError());
  EXPECT_EQ(bom["a"].GetInt(), 1);
  EXPECT_TRUE(json::parse("{").HasParseError());

  // The message is a fixed prefix followed by the error text of rapidjson, so it depends on the
  // wording of that library.
  expect_runtime_error([] { (void)json::parse_object_or_throw("{"); },
                       "failed to parse JSON: Missing a name for object member.");
  // Text that parses but has another root type gets its own message without the parse prefix.
  expect_runtime_error([] { (void)json::parse_object_or_throw("[1]"); }, "expected a JSON object");
  EXPECT_TRUE(json::parse_object_or_throw(" {} ").IsObject());
}

TEST(shcore_json, ParseReadsTheWholeText) {
  // A NUL byte is part of the text, not its end: what follows it is parsed too.
  const std::string two_roots("{\"a\":1}\0{\"b\":2}", 15);
  const json::Document doc = json::parse(two_roots);
  ASSERT_TRUE(doc.HasParseError());
  EXPECT_EQ(doc.GetParseError(), rapidjson::kParseErrorDocumentRootNotSingular);
  // The first object takes up offsets 0 to 6, so the error lies on the NUL at offset 7.
  EXPECT_EQ(doc.GetErrorOffset(), 7U);
  expect_runtime_error([&] { (void)json::parse_object_or_throw(two_roots); },
                       "failed to parse JSON: The document root must not be followed by other "
                       "values.");
  // The lengths are passed because a string built from a bare C string would end at the first NUL;
  // "[1]\0" would shrink to the valid "[1]" and the check would fail.
  for (const std::string& text : {std::string("[1]\0", 4), std::string("[1,\0 2]", 7),
                                  std::string("\"a\0b\"", 5), std::string("\0", 1)}) {
    SCOPED_TRACE(text);
    EXPECT_TRUE(json::parse(text).HasParseError());
  }
  JSON_dumper dumper;
  dumper.append_json(two_roots);
  EXPECT_EQ(dumper.str(), "null");

  // Only a whole byte-order mark is skipped, and error offsets still count its bytes.
  EXPECT_TRUE(json::parse("\xBF[1]").HasParseError());
  const json::Document after_bom = json::parse("\xEF\xBB\xBF[1,]");
  ASSERT_TRUE(after_bom.HasParseError());
  // Three mark bytes plus index 3 of the closing bracket in "[1,]" give 6.
  EXPECT_EQ(after_bom.GetErrorOffset(), 6U);
  EXPECT_EQ(json::parse("").GetParseError(), rapidjson::kParseErrorDocumentEmpty);
}

TEST(shcore_json, MemberHelpers) {
  const json::Document doc = json::parse_object_or_throw(
      R"({"name": "x", "empty": "", "n": 5, "neg": -1, "text5": "5", "f": 1.5})");
  const std::string name_error = "JSON object should contain a 'name' key with a string value";
  EXPECT_EQ(json::required(doc, "name"), "x");
  // An empty string counts as absent unless the third argument allows it. A wrong type and a
  // missing key give the same message, so callers cannot tell the two apart from the text.
  EXPECT_EQ(json::required(doc, "empty", true), "");
  expect_runtime_error([&] { (void)json::required(doc, "empty"); },
                       "JSON object should contain a 'empty' key with a string value");
  expect_runtime_error([&] { (void)json::required(doc, "n"); },
                       "JSON object should contain a 'n' key with a string value");
  expect_runtime_error([&] { (void)json::required(doc, "missing", true); },
                       "JSON object should contain a 'missing' key with a string value");
  // Only a missing key gives nullopt. A key that is present but holds an empty string still
  // throws, so a malformed setting is not mistaken for one left out.
  EXPECT_EQ(json::optional(doc, "missing"), std::nullopt);
  EXPECT_EQ(json::optional(doc, "name"), "x");
  expect_runtime_error([&] { (void)json::optional(doc, "empty"); },
                       "JSON object should contain a 'empty' key with a string value");

  EXPECT_EQ(json::required_uint(doc, "n"), 5U);
  // The four names cover a negative number, digits inside a string, a fraction and a missing key.
  // None is converted: "5" as text is not accepted for 5.
  for (const char* bad : {"neg", "text5", "f", "missing"}) {
    SCOPED_TRACE(bad);
    expect_runtime_error([&] { (void)json::required_uint(doc, bad); },
                         std::string("JSON object should contain a '") + bad +
                             "' key with an unsigned integer value");
  }
  EXPECT_EQ(json::optional_uint(doc, "missing"), std::nullopt);
  EXPECT_EQ(json::optional_uint(doc, "n"), 5U);
  expect_runtime_error([&] { (void)json::optional_uint(doc, "text5"); },
                       "JSON object should contain a 'text5' key with an unsigned integer value");

  // A document that is no object has no members, and says so with the same errors.
  const json::Document array = json::parse("[1]");
  expect_runtime_error([&] { (void)json::required(array, "name"); }, name_error);
  EXPECT_EQ(json::optional_uint(array, "n"), std::nullopt);
}

TEST(shcore_json, DocumentToText) {
  const json::Document doc = json::parse(R"({"a": [1, 2.50, "x"], "b": {}})");
  // Numbers are written from their parsed value, so 2.50 comes back as 2.5.
  EXPECT_EQ(json::to_string(doc), "{\"a\":[1,2.5,\"x\"],\"b\":{}}");
  EXPECT_EQ(json::to_pretty_string(doc),
            "{\n    \"a\": [\n        1,\n        2.5,\n        \"x\"\n    ],\n    \"b\": {}\n}");
  // A document whose parse failed is still usable here and is written as null, in line with
  // append_json.
  EXPECT_EQ(json::to_string(json::parse("nope")), "null");
}

TEST(shcore_json, ObjectBridgeDefaults) {
  const test::Plain_bridge plain;
  EXPECT_TRUE(plain.get_members().empty());
  EXPECT_FALSE(plain.has_member("anything"));
  EXPECT_FALSE(plain.has_method("anything"));
  EXPECT_FALSE(plain.is_indexed());
  EXPECT_EQ(plain.length(), 0U);
  // Reading an unknown member gives an undefined value and does not throw, by name as well as by
  // index. The index is spelled std::size_t{0} because a bare 0 is also a null pointer constant
  // and could match the string overload.
  EXPECT_EQ(plain.get_member("x").get_type(), Value_type::Undefined);
  EXPECT_EQ(plain.get_member(std::size_t{0}).get_type(), Value_type::Undefined);
  std::string out;
  EXPECT_EQ(plain.append_descr(out, -1, 0), "<Plain>");
  // The text is appended to what out already holds, so the second call returns both copies.
  EXPECT_EQ(plain.append_repr(out), "<Plain><Plain>");
  EXPECT_TRUE(plain == plain);
  // Two separate objects of the same class are not equal, while an object equals itself.
  EXPECT_FALSE(plain == test::Plain_bridge());

  test::Row_bridge row;
  EXPECT_EQ(row.get_members(), (std::vector<std::string>{"length", "id", "getField"}));
  EXPECT_TRUE(row.has_member("id"));
  EXPECT_TRUE(row.has_member("getField"));
  // A method also counts as a member, but a plain property such as "id" is not a method.
  EXPECT_TRUE(row.has_method("getField"));
  EXPECT_FALSE(row.has_method("id"));
  EXPECT_FALSE(row.has_member("other"));
  EXPECT_EQ(row.call("getField", {Value(1)}).get_type(), Value_type::Undefined);
  // Both setters accept the value and drop it: reading "id" afterwards still gives undefined.
  row.set_member("id", Value(1));
  row.set_member(std::size_t{0}, Value(1));
  EXPECT_EQ(row.get_member("id").get_type(), Value_type::Undefined);
}

}  // namespace
}  // namespace shcore
