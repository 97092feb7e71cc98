// Value creation, kind tests and strict conversions.
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "script_engine/tests/engine_test_support.h"
#include "scriptrunner/poly_api.h"

namespace scriptrunner::testing {
namespace {

using poly_values = ContextTest;

// Answers of the four kind tests for one value. In the table below at most one of them is true,
// and a plain object sets none.
struct Kinds {
  bool null;
  bool boolean;
  bool number;
  bool string;
};

// Asks all four questions about one value. EXPECT is used because the ASSERT macros need a
// function returning void, and the zeroed struct means a failed call reads as false rather than as
// an indeterminate value.
Kinds kinds_of(poly_thread thread, poly_value value) {
  Kinds kinds{};
  EXPECT_EQ(poly_value_is_null(thread, value, &kinds.null), poly_ok);
  EXPECT_EQ(poly_value_is_boolean(thread, value, &kinds.boolean), poly_ok);
  EXPECT_EQ(poly_value_is_number(thread, value, &kinds.number), poly_ok);
  EXPECT_EQ(poly_value_is_string(thread, value, &kinds.string), poly_ok);
  return kinds;
}

// Each row makes a value through the C interface and then looks at it from three sides: the kind
// tests, the display text and what typeof says inside a script. The sides can differ: null is
// "object" to typeof, and a large int64 is a number to the kind tests but a bigint to the script.
TEST_F(poly_values, CreatorsMakeTheirKinds) {
  struct Case {
    const char* description;
    // Lambdas without captures convert to this pointer type, which gives creators with different
    // argument lists one common signature. Each lambda therefore carries its own input as a
    // literal.
    poly_status (*create)(poly_thread, ::poly_context, poly_value*);
    Kinds kinds;
    const char* display;
    const char* script_type;
  } cases[] = {
      {"null",
       [](poly_thread t, ::poly_context c, poly_value* r) { return poly_create_null(t, c, r); },
       {true, false, false, false},
       "null",
       "object"},
      {"boolean",
       [](poly_thread t, ::poly_context c, poly_value* r) {
         return poly_create_boolean(t, c, true, r);
       },
       {false, true, false, false},
       "true",
       "boolean"},
      {"character",
       [](poly_thread t, ::poly_context c, poly_value* r) {
         // There is no separate character kind: one UTF-16 unit becomes a string of length one.
         return poly_create_character(t, c, 'A', r);
       },
       {false, false, false, true},
       "A",
       "string"},
      {"int8",
       [](poly_thread t, ::poly_context c, poly_value* r) { return poly_create_int8(t, c, -1, r); },
       {false, false, true, false},
       "-1",
       "number"},
      {"int16",
       [](poly_thread t, ::poly_context c, poly_value* r) {
         return poly_create_int16(t, c, -32768, r);
       },
       {false, false, true, false},
       "-32768",
       "number"},
      {"int32",
       [](poly_thread t, ::poly_context c, poly_value* r) {
         return poly_create_int32(t, c, std::numeric_limits<int32_t>::min(), r);
       },
       {false, false, true, false},
       "-2147483648",
       "number"},
      {"int64 exact as a number",
       [](poly_thread t, ::poly_context c, poly_value* r) {
         // 2^53 is a power of two, so a double holds it exactly and the script sees an ordinary
         // number.
         return poly_create_int64(t, c, int64_t{1} << 53, r);
       },
       {false, false, true, false},
       "9007199254740992",
       "number"},
      {"int64 beyond 2^53",
       [](poly_thread t, ::poly_context c, poly_value* r) {
         // 2^60 + 1 needs 61 significant bits and a double has 53, so as a number it would lose
         // the final 1. It becomes a bigint instead, while poly_value_is_number still answers
         // true.
         return poly_create_int64(t, c, (int64_t{1} << 60) + 1, r);
       },
       {false, false, true, false},
       "1152921504606846977",
       "bigint"},
      {"uint8",
       [](poly_thread t, ::poly_context c, poly_value* r) {
         return poly_create_uint8(t, c, 255, r);
       },
       {false, false, true, false},
       "255",
       "number"},
      {"uint16",
       [](poly_thread t, ::poly_context c, poly_value* r) {
         return poly_create_uint16(t, c, 65535, r);
       },
       {false, false, true, false},
       "65535",
       "number"},
      {"uint32",
       [](poly_thread t, ::poly_context c, poly_value* r) {
         // The largest uint32 is above the int32 maximum; a creator that went through a signed
         // 32-bit value would display -1 here.
         return poly_create_uint32(t, c, 4294967295u, r);
       },
       {false, false, true, false},
       "4294967295",
       "number"},
      {"float",
       [](poly_thread t, ::poly_context c, poly_value* r) {
         // 1.5 is exact in binary, so widening it to double adds no digits to the display text. A
         // value such as 0.1f would not display as 0.1.
         return poly_create_float(t, c, 1.5f, r);
       },
       {false, false, true, false},
       "1.5",
       "number"},
      {"double",
       [](poly_thread t, ::poly_context c, poly_value* r) {
         return poly_create_double(t, c, 0.1, r);
       },
       {false, false, true, false},
       "0.1",
       "number"},
      {"object",
       [](poly_thread t, ::poly_context c, poly_value* r) { return poly_create_object(t, c, r); },
       {false, false, false, false},
       "[object Object]",
       "object"},
  };
  for (const Case& c : cases) {
    // Names the row in each failure message, including those raised inside kinds_of.
    SCOPED_TRACE(c.description);
    poly_value value = nullptr;
    // A failure ends the whole test here, since the checks below would otherwise work on a null
    // value.
    ASSERT_EQ(c.create(thread_, context_, &value), poly_ok);
    const Kinds kinds = kinds_of(thread_, value);
    EXPECT_EQ(kinds.null, c.kinds.null);
    EXPECT_EQ(kinds.boolean, c.kinds.boolean);
    EXPECT_EQ(kinds.number, c.kinds.number);
    EXPECT_EQ(kinds.string, c.kinds.string);
    EXPECT_EQ(display_of(value), c.display);
    EXPECT_EQ(text_of(call("(x) => typeof x", {value})), c.script_type);
  }
}

// Undefined and null give the same answer, but the test is not one of truthiness: 0 is falsy in a
// script and still not null.
TEST_F(poly_values, UndefinedCountsAsNull) {
  bool is_null = false;
  ASSERT_EQ(poly_value_is_null(thread_, value_of("undefined"), &is_null), poly_ok);
  EXPECT_TRUE(is_null);
  ASSERT_EQ(poly_value_is_null(thread_, value_of("0"), &is_null), poly_ok);
  EXPECT_FALSE(is_null);
}

// Runs nine range tests on each expression and writes the answers as a string of digits, so that a
// mismatch shows the whole row at once. For 255 the result is 011111111: only int8 refuses it.
TEST_F(poly_values, FitsTable) {
  using Fits = poly_status (*)(poly_thread, poly_value, bool*);
  // The order here must match the order of the digits in Case::expected; moving an entry means
  // rewriting each row.
  const Fits tests[] = {
      poly_value_fits_in_int8,   poly_value_fits_in_int16, poly_value_fits_in_int32,
      poly_value_fits_in_int64,  poly_value_fits_in_uint8, poly_value_fits_in_uint16,
      poly_value_fits_in_uint32, poly_value_fits_in_float, poly_value_fits_in_double};
  struct Case {
    const char* expression;
    // A type fits only if the value survives exactly. 4294967295 needs 32 significant bits, so
    // float with its 24 refuses it, while 2**63 is a power of two and fits float but not int64. -0
    // fits no integer type, as its sign would be lost. 5n fits everywhere, so being a bigint is no
    // obstacle in itself.
    const char* expected;  // int8 int16 int32 int64 uint8 uint16 uint32 float double
  } cases[] = {
      {"255", "011111111"},          {"-1", "111100011"},         {"40000", "001101111"},
      {"65536", "001100111"},        {"4294967295", "000100101"}, {"4294967296", "000100011"},
      {"2**63", "000000011"},        {"1.5", "000000011"},        {"0.1", "000000001"},
      {"-0", "000000011"},           {"NaN", "000000011"},        {"1e300", "000000001"},
      {"'42'", "000000000"},         {"true", "000000000"},       {"null", "000000000"},
      {"2n**60n + 1n", "000100000"}, {"5n", "111111111"},
  };
  for (const Case& c : cases) {
    std::string actual;
    const poly_value value = value_of(c.expression);
    for (Fits fits : tests) {
      bool result = false;
      // Strings, booleans and null must give poly_ok with a false answer: asking whether they fit
      // is not an error, unlike converting them.
      ASSERT_EQ(fits(thread_, value, &result), poly_ok) << c.expression;
      actual += result ? '1' : '0';
    }
    EXPECT_EQ(actual, c.expected) << c.expression;
  }
}

// Conversions do not coerce as a script would: 1 is not accepted as a boolean, nor '42' as an
// integer. Each message is read straight after the call that failed.
TEST_F(poly_values, ConversionsAreStrict) {
  bool flag = false;
  EXPECT_EQ(poly_value_as_boolean(thread_, value_of("1"), &flag), poly_generic_failure);
  EXPECT_EQ(last_error(thread_), "Cannot convert '1' to boolean.");
  ASSERT_EQ(poly_value_as_boolean(thread_, value_of("true"), &flag), poly_ok);
  EXPECT_TRUE(flag);

  // Starts at 7 so that the check after the failed conversion can show that the output was left
  // untouched.
  int32_t int32 = 7;
  EXPECT_EQ(poly_value_as_int32(thread_, value_of("1.5"), &int32), poly_generic_failure);
  EXPECT_EQ(last_error(thread_), "Cannot convert '1.5' to int32_t.");
  EXPECT_EQ(int32, 7);
  int64_t int64 = 0;
  EXPECT_EQ(poly_value_as_int64(thread_, value_of("'42'"), &int64), poly_generic_failure);
  double number = 0;
  EXPECT_EQ(poly_value_as_double(thread_, value_of("'1'"), &number), poly_generic_failure);
  ASSERT_EQ(poly_value_as_double(thread_, value_of("0.1"), &number), poly_ok);
  EXPECT_EQ(number, 0.1);
  float single = 0;
  ASSERT_EQ(poly_value_as_float(thread_, value_of("1.5"), &single), poly_ok);
  EXPECT_EQ(single, 1.5f);
  // The double nearest to 0.1 has more significant bits than a float can hold, so the conversion
  // fails instead of rounding; 1.5 above passes because it is exact in both.
  EXPECT_EQ(poly_value_as_float(thread_, value_of("0.1"), &single), poly_generic_failure);
  int8_t int8 = 0;
  // -128 is the lowest int8 and 128 is one past the highest, so the two calls pin both ends of the
  // range.
  ASSERT_EQ(poly_value_as_int8(thread_, value_of("-128"), &int8), poly_ok);
  EXPECT_EQ(int8, -128);
  EXPECT_EQ(poly_value_as_int8(thread_, value_of("128"), &int8), poly_generic_failure);
}

// Pins the error texts character for character, spacing included, so a change of wording in the
// library shows up here. It also checks values made by the unsigned creators against the signed
// ranges.
TEST_F(poly_values, RangeMessages) {
  int16_t int16 = 0;
  EXPECT_EQ(poly_value_as_int16(thread_, value_of("40000"), &int16), poly_generic_failure);
  EXPECT_EQ(last_error(thread_), "Value 40000 does not fit into int_16_t.");
  ASSERT_EQ(poly_value_as_int16(thread_, value_of("-32768"), &int16), poly_ok);
  EXPECT_EQ(int16, -32768);

  uint16_t uint16 = 0;
  ASSERT_EQ(poly_value_as_uint16(thread_, value_of("65535"), &uint16), poly_ok);
  EXPECT_EQ(uint16, 65535);
  EXPECT_EQ(poly_value_as_uint16(thread_, value_of("65536"), &uint16), poly_generic_failure);
  EXPECT_EQ(last_error(thread_), "Value 65536does not fit in uint16_t");
  // 3000000000 is beyond int32 as well as uint16, and the message then names int32_t. 65536 above
  // fits int32 and gets the uint16_t text, so the size of the value decides which message appears.
  EXPECT_EQ(poly_value_as_uint16(thread_, value_of("3000000000"), &uint16), poly_generic_failure);
  EXPECT_EQ(last_error(thread_), "Cannot convert '3000000000' to int32_t.");

  poly_value minus_one = nullptr;
  ASSERT_EQ(poly_create_int8(thread_, context_, -1, &minus_one), poly_ok);
  uint8_t uint8 = 0;
  // The number in the message is -1 read as unsigned: 2^32 - 1 for the uint8 conversion and 2^64 -
  // 1 for the uint32 one below.
  EXPECT_EQ(poly_value_as_uint8(thread_, minus_one, &uint8), poly_generic_failure);
  EXPECT_EQ(last_error(thread_), "Value 4294967295does not fit in uint8_t");
  uint32_t uint32 = 0;
  EXPECT_EQ(poly_value_as_uint32(thread_, minus_one, &uint32), poly_generic_failure);
  EXPECT_EQ(last_error(thread_), "Value 18446744073709551615does not fit in uint32_t");
  EXPECT_EQ(poly_value_as_uint32(thread_, value_of("4294967296"), &uint32), poly_generic_failure);
  EXPECT_EQ(last_error(thread_), "Value 4294967296does not fit in uint32_t");

  poly_value largest = nullptr;
  ASSERT_EQ(poly_create_uint32(thread_, context_, 4294967295u, &largest), poly_ok);
  // Starts as true so that the expected false must have been written by the call.
  bool fits = true;
  ASSERT_EQ(poly_value_fits_in_int32(thread_, largest, &fits), poly_ok);
  EXPECT_FALSE(fits);
  ASSERT_EQ(poly_value_fits_in_int64(thread_, largest, &fits), poly_ok);
  EXPECT_TRUE(fits);
  ASSERT_EQ(poly_value_as_uint32(thread_, largest, &uint32), poly_ok);
  EXPECT_EQ(uint32, 4294967295u);

  // 255 has the same bits as -1 in eight bits; the answers show that the value kept its unsigned
  // meaning.
  poly_value byte = nullptr;
  ASSERT_EQ(poly_create_uint8(thread_, context_, 255, &byte), poly_ok);
  ASSERT_EQ(poly_value_fits_in_int8(thread_, byte, &fits), poly_ok);
  EXPECT_FALSE(fits);
  ASSERT_EQ(poly_value_fits_in_uint8(thread_, byte, &fits), poly_ok);
  EXPECT_TRUE(fits);
}

// Walks through the size query, a buffer one byte short, one that fits exactly, and the empty
// string. The accented letter takes two bytes in UTF-8, which makes the length 6 and the smallest
// buffer 7.
TEST_F(poly_values, TextLeavesByTheSizeProtocol) {
  const poly_value text = value_of("'h\\u00e9llo'");  // five characters, six bytes
  size_t length = 0;
  ASSERT_EQ(poly_value_as_string_utf8(thread_, text, nullptr, 0, &length), poly_ok);
  EXPECT_EQ(length, 6u);
  // The filler makes stray writes visible: the failed call must leave the first byte alone, and
  // the successful one must not go past its seven bytes.
  char buffer[8] = {'#', '#', '#', '#', '#', '#', '#', '#'};
  // Six bytes hold the text but not the NUL, so the call fails and writes no partial text.
  EXPECT_EQ(poly_value_as_string_utf8(thread_, text, buffer, 6, &length), poly_generic_failure);
  EXPECT_EQ(buffer[0], '#');
  ASSERT_EQ(poly_value_as_string_utf8(thread_, text, buffer, 7, &length), poly_ok);
  EXPECT_EQ(length, 6u);
  // The explicit length of 7 brings the terminator into the comparison; a plain C string
  // comparison would stop before it.
  EXPECT_EQ(std::string(buffer, 7), std::string("h\xc3\xa9llo\0", 7));
  EXPECT_EQ(buffer[7], '#');
  EXPECT_EQ(poly_value_as_string_utf8(thread_, text, nullptr, 5, &length), poly_generic_failure);
  EXPECT_EQ(last_error(thread_), "Non zero buffer size passed along with nullptr");

  const poly_value empty = value_of("''");
  ASSERT_EQ(poly_value_as_string_utf8(thread_, empty, nullptr, 0, &length), poly_ok);
  EXPECT_EQ(length, 0u);
  // Even empty text needs one byte for the NUL. A non-null buffer of size 0 is therefore too
  // small, not a size query.
  EXPECT_EQ(poly_value_as_string_utf8(thread_, empty, buffer, 0, &length), poly_generic_failure);
  ASSERT_EQ(poly_value_as_string_utf8(thread_, empty, buffer, 1, &length), poly_ok);
  EXPECT_EQ(buffer[0], '\0');

  // A number is not turned into text by this call; display_of below is the route that gives text
  // for other kinds.
  EXPECT_EQ(poly_value_as_string_utf8(thread_, value_of("42"), nullptr, 0, &length),
            poly_generic_failure);
  EXPECT_EQ(display_of(value_of("42")), "42");
  EXPECT_EQ(poly_value_as_string_utf8(thread_, value_of("null"), nullptr, 0, &length),
            poly_generic_failure);
}

// Covers how the length argument is read, how malformed bytes are handled and which inputs are
// refused.
TEST_F(poly_values, StringsEnterAsUtf8) {
  const char bytes[] = "abc\0def";
  poly_value value = nullptr;
  // SIZE_MAX asks for the length up to the first NUL, giving "abc". The explicit 7 below takes the
  // embedded NUL and the "def" after it.
  ASSERT_EQ(poly_create_string_utf8(thread_, context_, bytes, SIZE_MAX, &value), poly_ok);
  EXPECT_EQ(text_of(value), "abc");
  ASSERT_EQ(poly_create_string_utf8(thread_, context_, bytes, 7, &value), poly_ok);
  EXPECT_EQ(text_of(value), std::string(bytes, 7));
  // Checks from the script side that nothing was cut: seven units, with code 0 at index 3.
  EXPECT_EQ(text_of(call("(s) => String(s.length) + ':' + s.charCodeAt(3)", {value})), "7:0");

  // 0x80 is a continuation byte with no lead byte, so it is replaced by U+FFFD, which is EF BF BD
  // in UTF-8. Malformed input does not make the call fail.
  ASSERT_EQ(poly_create_string_utf8(thread_, context_, "\x80", 1, &value), poly_ok);
  EXPECT_EQ(text_of(value), "\xef\xbf\xbd");
  ASSERT_EQ(poly_create_string_utf8(thread_, context_, "", 0, &value), poly_ok);
  EXPECT_EQ(text_of(value), "");
  // A null pointer is refused even with length 0; the empty string has to come as a valid pointer,
  // as in the call above.
  EXPECT_EQ(poly_create_string_utf8(thread_, context_, nullptr, 0, &value), poly_generic_failure);
  EXPECT_EQ(last_error(thread_), "string_utf8 must be not be null");
  // 2^31 is one more than the int32 maximum. The literal has only two bytes, so the test depends
  // on the length being refused before the text is read.
  EXPECT_EQ(poly_create_string_utf8(thread_, context_, "x", size_t{1} << 31, &value),
            poly_generic_failure);

  // A lone surrogate is accepted and leaves as the replacement character.
  ASSERT_EQ(poly_create_character(thread_, context_, 0xD800, &value), poly_ok);
  EXPECT_EQ(text_of(value), "\xef\xbf\xbd");
}

TEST_F(poly_values, ArraysAndObjects) {
  poly_value empty = nullptr;
  // A null array pointer is accepted with length 0 only; the same pointer with length 1 fails
  // below.
  ASSERT_EQ(poly_create_array(thread_, context_, nullptr, 0, &empty), poly_ok);
  int64_t size = -1;
  ASSERT_EQ(poly_value_get_array_size(thread_, empty, &size), poly_ok);
  EXPECT_EQ(size, 0);
  EXPECT_EQ(poly_create_array(thread_, context_, nullptr, 1, &empty), poly_generic_failure);
  EXPECT_EQ(last_error(thread_), "value_array must be not be null");

  // The middle element stays null on purpose: a null handle is accepted as an element and appears
  // as null in the JSON text.
  poly_value elements[3] = {nullptr, nullptr, nullptr};
  ASSERT_EQ(poly_create_int32(thread_, context_, 7, &elements[0]), poly_ok);
  ASSERT_EQ(poly_create_boolean(thread_, context_, false, &elements[2]), poly_ok);
  poly_value array = nullptr;
  ASSERT_EQ(poly_create_array(thread_, context_, elements, 3, &array), poly_ok);
  EXPECT_EQ(text_of(call("(a) => JSON.stringify(a)", {array})), "[7,null,false]");

  // A context is not a value: it can be neither an element nor a value argument.
  elements[1] = context_;
  EXPECT_EQ(poly_create_array(thread_, context_, elements, 3, &array), poly_generic_failure);
  EXPECT_EQ(last_error(thread_), "Cannot cast context to value");
  bool flag = false;
  EXPECT_EQ(poly_value_is_null(thread_, context_, &flag), poly_generic_failure);
  EXPECT_EQ(last_error(thread_), "Cannot cast context to value");
  // The reverse mix-up: a number handle passed where a context is expected.
  EXPECT_EQ(poly_create_null(thread_, elements[0], &array), poly_generic_failure);
  EXPECT_EQ(last_error(thread_), "Cannot cast value to context");

  poly_value object = nullptr;
  ASSERT_EQ(poly_create_object(thread_, context_, &object), poly_ok);
  ASSERT_EQ(poly_value_put_member(thread_, object, "a", elements[0]), poly_ok);
  size_t count = 0;
  // The first call, without a key buffer, only reports the count. It must be checked before the
  // second call, because key has room for a single entry.
  ASSERT_EQ(poly_value_get_member_keys(thread_, context_, object, &count, nullptr), poly_ok);
  ASSERT_EQ(count, 1u);
  poly_value key = nullptr;
  ASSERT_EQ(poly_value_get_member_keys(thread_, context_, object, &count, &key), poly_ok);
  EXPECT_EQ(text_of(key), "a");
  // A map has no inherited members.
  ASSERT_EQ(poly_value_has_member(thread_, object, "constructor", &flag), poly_ok);
  EXPECT_FALSE(flag);
}

// Sends integers through a script and back. The script throws unless it receives a bigint, and
// adding 0n makes it return a computed result.
TEST_F(poly_values, LargeIntegersRoundTripExactly) {
  for (int64_t large : {(int64_t{1} << 60) + 1, std::numeric_limits<int64_t>::max(),
                        std::numeric_limits<int64_t>::min()}) {
    SCOPED_TRACE(large);
    poly_value value = nullptr;
    ASSERT_EQ(poly_create_int64(thread_, context_, large, &value), poly_ok);
    const poly_value back =
        call("(x) => { if (typeof x !== 'bigint') throw new TypeError(typeof x); return x + 0n; }",
             {value});
    bool flag = false;
    ASSERT_EQ(poly_value_is_number(thread_, back, &flag), poly_ok);
    EXPECT_TRUE(flag);
    ASSERT_EQ(poly_value_fits_in_int64(thread_, back, &flag), poly_ok);
    EXPECT_TRUE(flag);
    // The answer must be false for all three values, including -2^63, although that one is a power
    // of two.
    ASSERT_EQ(poly_value_fits_in_double(thread_, back, &flag), poly_ok);
    EXPECT_FALSE(flag);
    int64_t exact = 0;
    ASSERT_EQ(poly_value_as_int64(thread_, back, &exact), poly_ok);
    EXPECT_EQ(exact, large);
  }
  // Such values cannot mix with numbers in scripts, and JSON.stringify refuses them.
  poly_value big = nullptr;
  ASSERT_EQ(poly_create_int64(thread_, context_, (int64_t{1} << 60) + 1, &big), poly_ok);
  poly_value function = value_of("(x) => JSON.stringify({x})");
  // An exception thrown by the script is reported as poly_pending_exception, not as the generic
  // failure used for bad arguments.
  EXPECT_EQ(poly_value_execute(thread_, function, &big, 1, nullptr), poly_pending_exception);
}

}  // namespace
}  // namespace scriptrunner::testing
