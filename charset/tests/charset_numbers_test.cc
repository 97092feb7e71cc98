// Known answers for the number and formatting slots of the ASCII-based charsets, called
// through a record's charset table as other programs call them.
#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <string>

#include "qn_charsets.h"

namespace {

// latin1: its ctype map makes TAB to CR and the space white space, and nothing else.
const CHARSET_INFO& cs = qn_charset_latin1;
const QN_CHARSET_OPS& ops = *qn_charset_latin1.charset_ops;

constexpr size_t kNoNumber = std::string::npos;  // end stays at the start of the text

struct Integer_case {
  std::string text;
  int base;
  long long long_value;  // parse_long
  int long_error;
  unsigned long long ulong_value;  // parse_ulong
  int ulong_error;
  long long longlong_value;
  int longlong_error;
  unsigned long long ulonglong_value;
  int ulonglong_error;
  size_t end;  // offset after the number, or kNoNumber
};

TEST(charset_numbers, IntegerParsers) {
  const Integer_case cases[] = {
      {"  -2147483649", 10, INT32_MIN, ERANGE, 0xFFFFFFFF7FFFFFFFull, 0, -2147483649ll, 0,
       0xFFFFFFFF7FFFFFFFull, 0, 13},
      {"-2147483648", 10, INT32_MIN, 0, 0xFFFFFFFF80000000ull, 0, INT32_MIN, 0,
       0xFFFFFFFF80000000ull, 0, 11},
      {"2147483648", 10, INT32_MAX, ERANGE, 2147483648u, 0, 2147483648ll, 0, 2147483648u, 0, 10},
      {"4294967296", 10, INT32_MAX, ERANGE, 4294967295u, ERANGE, 4294967296ll, 0, 4294967296u, 0,
       10},
      // parse_ulong negates in 64 bits and reports no error.
      {"-1", 10, -1, 0, ULLONG_MAX, 0, -1, 0, ULLONG_MAX, 0, 2},
      {"\t+42x", 10, 42, 0, 42, 0, 42, 0, 42, 0, 4},
      {"0x1A", 16, 0, 0, 0, 0, 0, 0, 0, 0, 1},
      {"1A", 16, 26, 0, 26, 0, 26, 0, 26, 0, 2},
      {"zz", 36, 1295, 0, 1295, 0, 1295, 0, 1295, 0, 2},
      {"129", 2, 1, 0, 1, 0, 1, 0, 1, 0, 1},
      {"9223372036854775808", 10, INT32_MAX, ERANGE, 4294967295u, ERANGE, LLONG_MAX, ERANGE,
       9223372036854775808ull, 0, 19},
      {"-9223372036854775808", 10, INT32_MIN, ERANGE, 4294967295u, ERANGE, LLONG_MIN, 0,
       9223372036854775808ull, 0, 20},
      {"-9223372036854775809", 10, INT32_MIN, ERANGE, 4294967295u, ERANGE, LLONG_MIN, ERANGE,
       9223372036854775807ull, 0, 20},
      {"18446744073709551616", 10, INT32_MAX, ERANGE, 4294967295u, ERANGE, LLONG_MAX, ERANGE,
       ULLONG_MAX, ERANGE, 20},
      {"+", 10, 0, EDOM, 0, EDOM, 0, EDOM, 0, EDOM, kNoNumber},
      {"   ", 10, 0, EDOM, 0, EDOM, 0, EDOM, 0, EDOM, kNoNumber},
      {"", 10, 0, EDOM, 0, EDOM, 0, EDOM, 0, EDOM, kNoNumber},
      // The no-break space is no white space in latin1; a base outside 2..36 has no digits.
      {"\xA0"
       "1",
       10, 0, EDOM, 0, EDOM, 0, EDOM, 0, EDOM, kNoNumber},
      {"12", 0, 0, EDOM, 0, EDOM, 0, EDOM, 0, EDOM, kNoNumber},
      {"12", 37, 0, EDOM, 0, EDOM, 0, EDOM, 0, EDOM, kNoNumber},
  };
  for (const Integer_case& c : cases) {
    SCOPED_TRACE(c.text + " base " + std::to_string(c.base));
    const char* text = c.text.c_str();
    const char* const want_end = c.end == kNoNumber ? text : text + c.end;
    const char* end = nullptr;
    int error = -7;
    EXPECT_EQ(ops.parse_long(&cs, text, c.text.size(), c.base, &end, &error), c.long_value);
    EXPECT_EQ(error, c.long_error);
    EXPECT_EQ(end, want_end);
    EXPECT_EQ(ops.parse_ulong(&cs, text, c.text.size(), c.base, &end, &error), c.ulong_value);
    EXPECT_EQ(error, c.ulong_error);
    EXPECT_EQ(ops.parse_longlong(&cs, text, c.text.size(), c.base, &end, &error), c.longlong_value);
    EXPECT_EQ(error, c.longlong_error);
    EXPECT_EQ(ops.parse_ulonglong(&cs, text, c.text.size(), c.base, &end, &error),
              c.ulonglong_value);
    EXPECT_EQ(error, c.ulonglong_error);
    EXPECT_EQ(end, want_end);
  }
  // The length bounds the text.
  const char* end = nullptr;
  int error = 0;
  EXPECT_EQ(ops.parse_long(&cs, "12345", 3, 10, &end, &error), 123);
}

struct Rounded_case {
  std::string text;
  bool unsigned_range;
  unsigned long long value;
  int error;
  size_t end;  // offset of the stop; kNoNumber for the start of the text
};

TEST(charset_numbers, RoundedDecimalParser) {
  const size_t all = std::string::npos - 1;  // the whole text
  const Rounded_case cases[] = {
      {"1.5", true, 2, 0, all},
      {"1.49", true, 1, 0, all},
      {"12e-1", true, 1, 0, all},
      {"18446744073709551616", true, ULLONG_MAX, ERANGE, all},
      {"18446744073709551615", true, ULLONG_MAX, 0, all},
      {"-1", true, 0, ERANGE, all},
      {"-0", true, 0, 0, all},
      {"  ", true, 0, EDOM, all},
      {"", true, 0, EDOM, kNoNumber},
      {"5e-25", true, 0, 0, all},
      {"-", false, 0, EDOM, all},
      {"-x", false, 0, EDOM, 1},
      {"\t 123456789", false, 123456789, 0, all},
      {"1234567890", false, 1234567890, 0, all},
      {"-9223372036854775808", false, static_cast<unsigned long long>(LLONG_MIN), 0, all},
      {"-9223372036854775809", false, static_cast<unsigned long long>(LLONG_MIN), ERANGE, all},
      {"9223372036854775808", false, LLONG_MAX, ERANGE, all},
      {"2.5e3", false, 2500, 0, all},
      {"25e19", true, ULLONG_MAX, ERANGE, all},
      {"0e400", true, 0, 0, all},
      {"1e21", true, ULLONG_MAX, ERANGE, all},
      {"-1e21", false, static_cast<unsigned long long>(LLONG_MIN), ERANGE, all},
      {"1e99999999999999999999", true, ULLONG_MAX, ERANGE, 20},
      // Digits beyond 20 significant ones shift the point; the first of them rounds.
      {"184467440737095516150", true, ULLONG_MAX, ERANGE, all},
      {"1844674407370955161.6", true, 1844674407370955162ull, 0, all},
      {"18446744073709551615.4", true, ULLONG_MAX, 0, all},
      {"18446744073709551615.5", true, ULLONG_MAX, ERANGE, all},
      {"0.00000000000000000000000001", true, 0, 0, all},
      {"7e", true, 7, 0, all},   // an e at the end is stepped over
      {"7e-", true, 7, 0, all},  // a sign with nothing after it ends the text
      {"7ex", true, 7, 0, 2},
      {"3.5.5", true, 4, 0, 3},  // a second point ends the number
      {"12abc", true, 12, 0, 2},
  };
  for (const Rounded_case& c : cases) {
    SCOPED_TRACE(c.text + (c.unsigned_range ? " unsigned" : " signed"));
    const char* text = c.text.c_str();
    const char* const want_end = c.end == kNoNumber ? text
                                 : c.end == all     ? text + c.text.size()
                                                    : text + c.end;
    const char* end = nullptr;
    int error = -7;
    EXPECT_EQ(
        ops.parse_ulonglong10_rounded(&cs, text, c.text.size(), c.unsigned_range, &end, &error),
        c.value);
    EXPECT_EQ(error, c.error);
    EXPECT_EQ(end, want_end);
  }
}

TEST(charset_numbers, DoubleAndDecimalParsersHandOver) {
  char text[] = "  -2.5e-3xyz";
  char* end = nullptr;
  int error = -7;
  EXPECT_EQ(ops.parse_double(&cs, text, sizeof text - 1, &end, &error), -0.0025);
  EXPECT_EQ(end, text + 9);
  EXPECT_EQ(error, 0);
  // The length bounds the text, except the one that stands for a NUL-terminated text.
  EXPECT_EQ(ops.parse_double(&cs, text, 5, &end, &error), -2.0);
  EXPECT_EQ(end, text + 5);
  EXPECT_EQ(ops.parse_double(&cs, text, 2147483647, &end, &error), -0.0025);
  EXPECT_EQ(end, text + 9);
  char huge[] = "1e400";
  EXPECT_GT(ops.parse_double(&cs, huge, 5, &end, &error), 1e308);
  EXPECT_EQ(error, EOVERFLOW);

  const char* digits = "-9223372036854775808";
  const char* stop = digits + 20;
  EXPECT_EQ(ops.parse_longlong10(&cs, digits, &stop, &error), LLONG_MIN);
  EXPECT_EQ(error, -1);
  // Without an end the text is NUL-terminated.
  EXPECT_EQ(ops.parse_longlong10(&cs, "  123abc", nullptr, &error), 123);
  EXPECT_EQ(error, 0);
}

TEST(charset_numbers, DecimalTextFillAndFormat) {
  char buffer[32];
  const auto text = [&](size_t length) { return std::string(buffer, length); };
  EXPECT_EQ(text(ops.longlong_to_decimal(&cs, buffer, sizeof buffer, -10, LLONG_MIN)),
            "-9223372036854775808");
  EXPECT_EQ(text(ops.longlong_to_decimal(&cs, buffer, sizeof buffer, 10, LLONG_MIN)),
            "9223372036854775808");
  EXPECT_EQ(text(ops.long_to_decimal(&cs, buffer, sizeof buffer, -10, -5)), "-5");
  EXPECT_EQ(text(ops.long_to_decimal(&cs, buffer, sizeof buffer, 10, -5)), "18446744073709551611");
  EXPECT_EQ(text(ops.long_to_decimal(&cs, buffer, sizeof buffer, -10, 0)), "0");
  // Clipped to the room, the sign first; no terminator.
  buffer[3] = '#';
  EXPECT_EQ(text(ops.longlong_to_decimal(&cs, buffer, 3, -10, -12345)), "-12");
  EXPECT_EQ(buffer[3], '#');
  EXPECT_EQ(ops.longlong_to_decimal(&cs, buffer, 0, -10, -1), 0u);

  ops.fill(&cs, buffer, 4, 0x120);
  EXPECT_EQ(text(4), "    ");

  EXPECT_EQ(ops.format(&cs, buffer, sizeof buffer, "%s-%d", "id", 42), 5u);
  EXPECT_STREQ(buffer, "id-42");
  // The length of the whole text, which may exceed the buffer.
  EXPECT_EQ(ops.format(&cs, buffer, 4, "%d", 1234567), 7u);
  EXPECT_STREQ(buffer, "123");
}

TEST(charset_numbers, ScanKinds) {
  const auto scan = [](const std::string& s, int kind) {
    return ops.scan(&cs, s.data(), s.data() + s.size(), kind);
  };
  EXPECT_EQ(scan(".000x", 1), 4u);
  EXPECT_EQ(scan("1.0", 1), 0u);
  EXPECT_EQ(scan(".", 1), 1u);
  EXPECT_EQ(scan("", 1), 0u);
  EXPECT_EQ(scan(" \t\n\r\v\fx", 2), 6u);
  EXPECT_EQ(scan("\xA0 ", 2), 0u);
  EXPECT_EQ(scan("   ", 3), 0u);
}

}  // namespace
