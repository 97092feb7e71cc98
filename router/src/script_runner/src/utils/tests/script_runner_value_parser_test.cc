/*
 * Pins what Value::parse accepts, what it yields and how it fails. Results are compared with a
 * stricter equality than Value's own, because an integer parsed as a float would otherwise pass
 * unnoticed. Syntax errors are Parser_error with an exact message, while a number outside the
 * double range is std::out_of_range. Nesting is tested on both sides of its limit of 1000 levels,
 * and numbers also under a changed global locale.
 */
#include "script_runner_value.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <locale>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "utils/tests/test_objects.h"

namespace shcore {
namespace {

using test::array_of;
using test::map_of;

constexpr std::int64_t k_int64_max = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t k_int64_min = std::numeric_limits<std::int64_t>::min();

// Equality that also requires equal kinds at every level (Value's own == crosses numbers).
bool same(const Value& a, const Value& b) {
  // Comparing kinds first is what makes this strict: Value(2.0) == Value(2) holds, but here the
  // two differ.
  if (a.get_type() != b.get_type()) return false;
  if (a.get_type() == Value_type::Array) {
    const auto x = a.as_array();
    const auto y = b.as_array();
    if (x->size() != y->size()) return false;
    for (std::size_t i = 0; i < x->size(); ++i) {
      if (!same((*x)[i], (*y)[i])) return false;
    }
    return true;
  }
  if (a.get_type() == Value_type::Map) {
    const auto x = a.as_map();
    const auto y = b.as_map();
    if (x->size() != y->size()) return false;
    // Both maps are walked in step, which works because they keep their keys in order. The size
    // check before it keeps j from running past its end.
    for (auto i = x->begin(), j = y->begin(); i != x->end(); ++i, ++j) {
      if (i->first != j->first || !same(i->second, j->second)) return false;
    }
    return true;
  }
  if (a.get_type() == Value_type::Float) {
    // Tells -0.0 from 0.0.
    return std::signbit(a.as_double()) == std::signbit(b.as_double()) && a == b;
  }
  return a == b;
}

// Builds the openers, the inner text and as many closers: depth 2 with '[' and "7" gives [[7]],
// and with '{' and "1" it gives {'k':{'k':1}}.
std::string nested(std::size_t depth, char open, const std::string& inner, char close) {
  std::string text;
  for (std::size_t i = 0; i < depth; ++i) text.append(open == '{' ? "{'k':" : "[");
  text.append(inner);
  text.append(depth, close);
  return text;
}

TEST(shcore_parser, Values) {
  struct Case {
    std::string text;
    Value expected;
  };
  const Case cases[] = {
      {"  42  ", Value(42)},
      {"\t\n\v\f\r 0\r", Value(0)},
      {"-7", Value(-7)},
      {"+7", Value(7)},
      {"1.5e3", Value(1500.0)},
      {"1E-2", Value(0.01)},
      {"2e+2", Value(200.0)},
      {"-0.0", Value(-0.0)},
      {"1e-310", Value(1e-310)},
      {"1.7976931348623157e308", Value(std::numeric_limits<double>::max())},
      {"9223372036854775807", Value(k_int64_max)},
      // Integers never become UInteger; beyond 64 bits they saturate.
      {"18446744073709551615", Value(k_int64_max)},
      {"-9223372036854775809", Value(k_int64_min)},
      {"TRUE", Value(true)},
      {"False", Value(false)},
      {"Null", Value(nullptr)},
      {"UNDEFINED", Value()},
      {"'it\\'s'", Value("it's")},
      {"\"a'b\"", Value("a'b")},
      {"''", Value("")},
      {"\"\\x41\\u00e9\\t\"", Value("A\xC3\xA9\t")},
      {"'\\a\\b\\f\\n\\r\\t\\v\\\\\\\"'", Value("\a\b\f\n\r\t\v\\\"")},
      {std::string("'a\\\0b'", 6), Value(std::string("a\0b", 3))},
      {"'\\xfF\\x00'", Value(std::string("\xFF\0", 2))},
      {"'\\u0041\\u07FF\\u0800\\uffff\\ud800'",
       Value("A\xDF\xBF\xE0\xA0\x80\xEF\xBF\xBF\xED\xA0\x80")},
      {"[1, 'a', ]", array_of({Value(1), Value("a")})},
      {"[]", array_of({})},
      {"[ ]", array_of({})},
      {"{}", Value(make_dict())},
      {"{'a': 1, 'a': 2}", map_of({{"a", Value(2)}})},
      {"{\"k\" : [true, {'n': null}], 'u': undefined,}",
       map_of({{"k", array_of({Value(true), map_of({{"n", Value(nullptr)}})})}, {"u", Value()}})},
      {"[[[]],{}]", array_of({array_of({array_of({})}), Value(make_dict())})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const Value parsed = Value::parse(c.text);
    EXPECT_TRUE(same(parsed, c.expected)) << parsed.repr() << " != " << c.expected.repr();
  }
}

TEST(shcore_parser, ErrorMessages) {
  struct Case {
    std::string text;
    const char* message;
  };
  // Messages show where parsing stopped. In "1.5.3 " the number 1.5 is complete and ".3 " is left,
  // which after the "..." prefix reads "....3 ". In "1.e5" a digit must follow the point, so the
  // reported number ends at "1.". Words are read as a run of letters: "truex" fails as a whole,
  // while "null1" parses null and leaves the 1. The endless '[' text must report its depth before
  // its missing end.
  const Case cases[] = {
      {"", "Unable to parse empty string."},
      {" \t\r\n", "Unable to parse empty string."},
      {"1 2", "Unexpected characters left at the end of document: ...2"},
      {"1.5.3 ", "Unexpected characters left at the end of document: ....3 "},
      {"null1", "Unexpected characters left at the end of document: ...1"},
      {"[] x", "Unexpected characters left at the end of document: ...x"},
      {"1.", "Error parsing number from: '1.'"},
      {"1.e5", "Error parsing number from: '1.'"},
      {"-", "Error parsing number from: '-'"},
      {"+x", "Error parsing number from: '+'"},
      {"1e", "Error parsing number from: '1e'"},
      {"2E-", "Error parsing number from: '2E-'"},
      {"[1e+]", "Error parsing number from: '1e+'"},
      {".5", "Can't parse ''"},
      {"[,1]", "Can't parse ''"},
      {"{'a':", "Can't parse ''"},
      {"abc", "Can't parse 'abc'"},
      {"nul", "Can't parse 'nul'"},
      {"truex", "Can't parse 'truex'"},
      {"\"abc", "missing closing \""},
      {"'abc\\'", "missing closing '"},
      {"'abc\\", "missing closing '"},
      {"'a\\q'", "Unknown escape sequence \\q"},
      {"'\\0'", "Unknown escape sequence \\0"},
      {"'\\x4'", "Invalid \\xXX hex escape"},
      {"'\\xg1'", "Invalid \\xXX hex escape"},
      {"'\\u12'", "Invalid \\uXXXX unicode escape"},
      {"'\\u12G4'", "Invalid \\uXXXX unicode escape"},
      {"[1 2]", "Error parsing array, unexpected value separator."},
      {"[", "Error parsing array, unexpected end of stream."},
      {"[1", "Error parsing array, unexpected end of stream."},
      {"[1,", "Error parsing array, unexpected end of stream."},
      {"{a: 1}", "Error parsing map, unexpected character reading key."},
      {"{1: 1}", "Error parsing map, unexpected character reading key."},
      {"{'a' 1}", "Error parsing map, unexpected item value separator."},
      {"{'a'", "Error parsing map, unexpected item value separator."},
      {"{'a': 1 'b': 2}", "Error parsing map, unexpected item separator."},
      {"{", "Error parsing map, unexpected end of stream."},
      {"{'a': 1", "Error parsing map, unexpected end of stream."},
      {"{'a': 1,", "Error parsing map, unexpected end of stream."},
      {std::string(100000, '['), "Error parsing value, more than 1000 nested arrays and maps."},
      {nested(100000, '{', "1", '}'),
       "Error parsing value, more than 1000 nested arrays and maps."},
      {nested(1001, '[', "", ']'), "Error parsing value, more than 1000 nested arrays and maps."},
  };
  for (const Case& c : cases) {
    // Some texts run to hundreds of thousands of characters, so the trace shows just the
    // beginning.
    SCOPED_TRACE(c.text.substr(0, 40));
    try {
      (void)Value::parse(c.text);
      // A non-fatal failure, so one input that parses by mistake does not hide the remaining
      // cases.
      ADD_FAILURE() << "expected Parser_error: " << c.message;
    } catch (const Parser_error& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
  }
}

TEST(shcore_parser, NestingUpToTheLimit) {
  Value value = Value::parse(nested(1000, '[', "7", ']'));
  // Each round replaces the array by its single element, so after 1000 rounds the 7 is left.
  for (int level = 0; level < 1000; ++level) {
    ASSERT_EQ(value.get_type(), Value_type::Array);
    const auto array = value.as_array();
    ASSERT_EQ(array->size(), 1U);
    value = (*array)[0];
  }
  EXPECT_TRUE(same(value, Value(7)));
  // The innermost {} counts as a level too: 999 maps around it make exactly 1000.
  EXPECT_EQ(Value::parse(nested(999, '{', "{}", '}')).get_type(), Value_type::Map);
}

TEST(shcore_parser, FloatBeyondTheDoubleRangeIsOutOfRange) {
  // Too small is refused like too large: 1e-400 would round to zero and throws. The subnormal
  // 1e-310 in the table of valid values still has a double and is accepted.
  for (const char* text : {"1e999", "-1.5E400", "1e-400", "[0, 1e309]", "{'a': 1e999}"}) {
    SCOPED_TRACE(text);
    EXPECT_THROW((void)Value::parse(text), std::out_of_range);
  }
}

TEST(shcore_parser, NumbersIgnoreTheProcessLocale) {
  // The global locale belongs to the whole process, so the previous one is kept and put back at
  // the end; otherwise later tests would run under the changed number punctuation.
  const std::locale previous =
      std::locale::global(std::locale(std::locale::classic(), new test::Comma_numpunct));
  EXPECT_TRUE(same(Value::parse("[1.5, 2e3, 1234567]"),
                   array_of({Value(1.5), Value(2000.0), Value(1234567)})));
  // The point stays the decimal sign, so parsing stops after 1 and the rest, ",5", is an error.
  EXPECT_THROW((void)Value::parse("1,5"), Parser_error);
  std::locale::global(previous);
}

}  // namespace
}  // namespace shcore
