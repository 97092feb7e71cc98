// Known answers for the number parsers: qn_strtod and qn_strtoll10.
#include "qn_numbers.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct Strtod_case {
  std::string text;
  double value;
  size_t end;  // offset of the first character after the number; kWhole for all of it
  int error;
};

// npos cannot be a real offset, so it is free to serve as the marker.
constexpr size_t kWhole = std::string::npos;

// Comparing bits tells -0.0 from 0.0, which == treats as equal; the table relies on this for
// signed zeros.
uint64_t bits_of(double v) {
  uint64_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  return bits;
}

std::string repeat(char c, size_t n) { return std::string(n, c); }

TEST(numbers_strtod, Table) {
  // 1 + 2^-53, the halfway point between 1 and the next double, as an integer of 54 digits.
  const std::string halfway = "100000000000000011102230246251565404236316680908203125";
  // The next double after 1, that is 1 + 2^-52.
  const double above_one = 1.0000000000000002;
  const std::string long_integer = "1" + repeat('0', 899);
  // Overflow clamps to DBL_MAX with the sign kept and reports EOVERFLOW, while underflow gives a
  // signed zero without an error. An exponent without digits is left unread, so "1e+" ends at 1.
  // The halfway cases scale the 54 digits back by e-53: an exact tie goes to the even 1.0, and a
  // single 1 after 800 more zeros must still tip it to above_one.
  const std::vector<Strtod_case> cases = {
      {"1e400", DBL_MAX, 5, EOVERFLOW},
      {"-1e400", -DBL_MAX, 6, EOVERFLOW},
      {"1e-400", 0.0, 6, 0},
      {"-1e-400", -0.0, 7, 0},
      {"  -2.5e-3xyz", -0.0025, 9, 0},
      {"1e", 1.0, 1, 0},
      {"1e+", 1.0, 1, 0},
      {".", 0.0, 0, 0},
      {"0x10", 0.0, 1, 0},
      {"", 0.0, 0, 0},
      {"   ", 0.0, 0, 0},
      {"-", 0.0, 0, 0},
      {"-.", 0.0, 0, 0},
      {"inf", 0.0, 0, 0},
      {"nan", 0.0, 0, 0},
      {"+.5", 0.5, kWhole, 0},
      {"5.", 5.0, kWhole, 0},
      {"-0", -0.0, kWhole, 0},
      {"\t\n\v\f\r7", 7.0, kWhole, 0},
      {"000123.4500", 123.45, kWhole, 0},
      {"1E5", 1e5, kWhole, 0},
      {"1e-" + repeat('0', 20) + "5", 1e-5, kWhole, 0},
      {"1e99999999999", DBL_MAX, kWhole, EOVERFLOW},
      {"-1e-99999999999", -0.0, kWhole, 0},
      {"0e99999", 0.0, kWhole, 0},
      {"0." + repeat('0', 42) + "1e43", 1.0, kWhole, 0},
      {"0." + repeat('0', 400) + "1e401", 1.0, kWhole, 0},
      {"1.7976931348623157e308", DBL_MAX, kWhole, 0},
      {"1.7976931348623159e308", DBL_MAX, kWhole, EOVERFLOW},
      {"4.9406564584124654e-324", 5e-324, kWhole, 0},
      {"2.4703282292062328e-324", 5e-324, kWhole, 0},
      {"2e-324", 0.0, kWhole, 0},
      {"2.2250738585072011e-308", 2.2250738585072011e-308, kWhole, 0},
      // Ties go to even.
      {"9007199254740993", 9007199254740992.0, kWhole, 0},
      {"9007199254740995", 9007199254740996.0, kWhole, 0},
      {"9007199254740993.0000000000001", 9007199254740994.0, kWhole, 0},
      // Only 30 significant digits count once the point is passed...
      {"1." + halfway.substr(1) + "001", 1.0, kWhole, 0},
      // ...but every integer digit does, also beyond those kept for rounding.
      {halfway + "001e-56", above_one, kWhole, 0},
      {halfway + repeat('0', 800) + "e-853", 1.0, kWhole, 0},
      {halfway + repeat('0', 800) + "1e-854", above_one, kWhole, 0},
      {long_integer + "e-899", 1.0, kWhole, 0},
      {long_integer, DBL_MAX, kWhole, EOVERFLOW},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << '"' << c.text.substr(0, 60) << '"');
    // end works both ways: it carries the limit in and the stopping point out, so it has to be set
    // anew for each call.
    const char* end = c.text.data() + c.text.size();
    // No case expects -1, so success must store 0 explicitly.
    int error = -1;
    const double value = qn_strtod(c.text.data(), &end, &error);
    EXPECT_EQ(bits_of(value), bits_of(c.value)) << value;
    EXPECT_EQ(static_cast<size_t>(end - c.text.data()), c.end == kWhole ? c.text.size() : c.end);
    EXPECT_EQ(error, c.error);
  }
}

TEST(numbers_strtod, StopsAtTheGivenEnd) {
  const char text[] = "12345e2";
  const char* end = text + 3;
  int error = -1;
  EXPECT_EQ(qn_strtod(text, &end, &error), 123.0);
  EXPECT_EQ(end, text + 3);

  end = text + 6;  // the exponent's digit is cut off
  // With its digit cut off the 'e' is not part of the number, so parsing ends before it.
  EXPECT_EQ(qn_strtod(text, &end, &error), 12345.0);
  EXPECT_EQ(end, text + 5);

  // An empty range is 0 with no error here, whereas qn_strtoll10 answers EDOM for one.
  end = text;
  EXPECT_EQ(qn_strtod(text, &end, &error), 0.0);
  EXPECT_EQ(end, text);
  EXPECT_EQ(error, 0);
}

struct Strtoll10_case {
  std::string text;
  // Positive results above LLONG_MAX are kept as their unsigned bits, so "9223372036854775808"
  // appears as LLONG_MIN with error 0.
  long long value;
  size_t end;
  // -1 is no failure: it marks a number read with a minus sign, even "-000", and tells the caller
  // to take the value as signed. With 0 the value is unsigned.
  int error;
};

TEST(numbers_strtoll10, Table) {
  // Out-of-range input clamps to UINT64_MAX, or to LLONG_MIN after a minus, with ERANGE. The pairs
  // around each limit differ only in the last digit. Text without digits gives EDOM and end at the
  // start, even after leading spaces. Spaces and tabs are skipped but a newline is not, unlike in
  // qn_strtod.
  const std::vector<Strtoll10_case> cases = {
      {"  123abc", 123, 5, 0},
      {"-", 0, 0, EDOM},
      {"9223372036854775807", LLONG_MAX, 19, 0},
      {"18446744073709551615", static_cast<long long>(UINT64_MAX), 20, 0},
      {"18446744073709551616", static_cast<long long>(UINT64_MAX), 20, ERANGE},
      {"-9223372036854775808", LLONG_MIN, 20, -1},
      {"-9223372036854775809", LLONG_MIN, 20, ERANGE},
      {"123456789012345678901", static_cast<long long>(UINT64_MAX), 21, ERANGE},
      {"", 0, 0, EDOM},
      {" \t ", 0, 0, EDOM},
      {"+", 0, 0, EDOM},
      {"abc", 0, 0, EDOM},
      {" -x", 0, 0, EDOM},
      {"\n5", 0, 0, EDOM},
      {"+5", 5, 2, 0},
      {" \t-12x", -12, 5, -1},
      {"000", 0, 3, 0},
      {"-000", 0, 4, -1},
      {"0007x", 7, 4, 0},
      {repeat('0', 26) + "123", 123, 29, 0},
      {"123456789", 123456789, 9, 0},
      {"1234567890", 1234567890, 10, 0},
      {"123456789012345678", 123456789012345678, 18, 0},
      {"-123456789012345678", -123456789012345678, 19, -1},
      {"9223372036854775808", LLONG_MIN, 19, 0},
      {"9999999999999999999", static_cast<long long>(9999999999999999999ULL), 19, 0},
      {"-9999999999999999999", LLONG_MIN, 20, ERANGE},
      {"10000000000000000000", static_cast<long long>(10000000000000000000ULL), 20, 0},
      {"18446744073709551610x", static_cast<long long>(18446744073709551610ULL), 20, 0},
      {"18446744073709552615", static_cast<long long>(UINT64_MAX), 20, ERANGE},
      {"99999999999999999999", static_cast<long long>(UINT64_MAX), 20, ERANGE},
      {"-12345678901234567890", LLONG_MIN, 21, ERANGE},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << '"' << c.text << '"');
    const char* end = c.text.data() + c.text.size();
    int error = 1234;
    EXPECT_EQ(qn_strtoll10(c.text.data(), &end, &error), c.value);
    EXPECT_EQ(static_cast<size_t>(end - c.text.data()), c.end);
    EXPECT_EQ(error, c.error);

    // The same text read up to its NUL instead.
    error = 1234;
    EXPECT_EQ(qn_strtoll10(c.text.c_str(), nullptr, &error), c.value);
    EXPECT_EQ(error, c.error);
  }
}

TEST(numbers_strtoll10, BoundsTheText) {
  const char text[] = "12345";
  const char* end = text + 2;
  int error = 1234;
  EXPECT_EQ(qn_strtoll10(text, &end, &error), 12);
  EXPECT_EQ(end, text + 2);
  EXPECT_EQ(error, 0);

  // Without an end only 65535 bytes after the spaces are read.
  const std::string long_text = "  " + repeat('0', 65534) + "78";
  // The 65534 zeros and the 7 use up the 65535 bytes, which leaves the 8 unread. With an explicit
  // end the same text is read whole and gives 78.
  EXPECT_EQ(qn_strtoll10(long_text.c_str(), nullptr, &error), 7);
  end = long_text.data() + long_text.size();
  EXPECT_EQ(qn_strtoll10(long_text.data(), &end, &error), 78);
}

}  // namespace
