// Known answers for the number formatters: digit generation, fixed and width-limited double
// text, and integer text.
#include "qn_numbers.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

// Defined in a C translation unit over the same header.
extern "C" size_t numbers_gcvt_from_c(double value, char* text, bool* error);

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// One call of qn_double_to_digits and its expected results. The digits carry no point; decpt says
// how many of them stand before it, so "123456" with decpt 3 is 123.456, and "1" with decpt -1 is
// 0.01.
struct Digits_case {
  double value;
  int mode;
  // In mode 4 this counts significant digits, and 0 acts like 1. In mode 5 it counts places after
  // the point, and a negative count rounds to tens, hundreds and so on.
  int ndigits;
  const char* digits;
  // 9999 marks an infinity or a NaN. A nonzero value that rounds away completely has no digits and
  // decpt 1.
  int decpt;
  int sign;
};

TEST(numbers_digits, SpecialValuesAndRounding) {
  // Rounding works on the exact binary value: 1.005 is stored slightly below its decimal form, so
  // two places give "1" and not "101". Only true ties go to even: 125 to tens is "12" with decpt
  // 3, that is 120, while 125.000001 becomes 130. A carry can lengthen the integer part: 999 to
  // hundreds is "1" with decpt 4, or 1000.
  const std::vector<Digits_case> cases = {
      {0.0, 4, 5, "0", 1, 0},
      {-0.0, 4, 5, "0", 1, 1},
      {kInf, 4, 5, "0", 9999, 0},
      {-kInf, 4, 5, "0", 9999, 1},
      {kNaN, 4, 5, "0", 9999, 0},
      {-kNaN, 4, 5, "0", 9999, 1},
      {0.0, 5, 2, "0", 1, 0},
      {-0.0, 5, 2, "0", 1, 1},
      {kInf, 5, 2, "0", 9999, 0},
      {-kInf, 5, 2, "0", 9999, 1},
      {kNaN, 5, 2, "0", 9999, 0},
      {-kNaN, 5, 2, "0", 9999, 1},
      // The shortest form wins when it is short enough.
      {0.1, 4, 17, "1", 0, 0},
      {1e23, 4, 17, "1", 24, 0},
      {1e23, 5, 0, "1", 24, 0},
      {-123.456, 5, 10, "123456", 3, 1},
      // Otherwise correct rounding, ties to even, trailing zeros dropped.
      {2.5, 4, 1, "2", 1, 0},
      {3.5, 4, 1, "4", 1, 0},
      {0.1, 4, 0, "1", 0, 0},
      {1.25, 4, 2, "12", 1, 0},
      {19.96, 4, 3, "2", 2, 0},
      {123.456, 5, 1, "1235", 3, 0},
      {9.96, 5, 1, "1", 2, 0},
      {0.001, 5, 2, "", 1, 0},
      {0.006, 5, 2, "1", -1, 0},
      {1.005, 5, 2, "1", 1, 0},
      // Negative places round to tens and beyond.
      {125.0, 5, -1, "12", 3, 0},
      {135.0, 5, -1, "14", 3, 0},
      {125.000001, 5, -1, "13", 3, 0},
      {999.0, 5, -2, "1", 4, 0},
      {49.0, 5, -2, "", 1, 0},
      {51.0, 5, -2, "1", 3, 0},
      {1e308, 5, -308, "1", 309, 0},
      {1e308, 5, -309, "", 1, 0},
      {1e308, 5, INT_MIN, "", 1, 0},
      {5e-324, 5, 330, "5", -323, 0},
      {5e-324, 5, 300, "", 1, 0},
  };
  for (const auto& c : cases) {
    char buf[QN_DTOA_BUFF_SIZE];
    int decpt = 0;
    // No case expects -1, so a call that leaves the sign unset fails.
    int sign = -1;
    char* end = nullptr;
    const char* digits = qn_double_to_digits(c.value, c.mode, c.ndigits, &decpt, &sign, &end, buf);
    SCOPED_TRACE(testing::Message() << c.value << " mode " << c.mode << " ndigits " << c.ndigits);
    // The result must be built in the caller's buffer, with end on its terminating NUL.
    EXPECT_EQ(digits, buf);
    EXPECT_STREQ(digits, c.digits);
    EXPECT_EQ(end, digits + std::strlen(digits));
    EXPECT_EQ(decpt, c.decpt);
    EXPECT_EQ(sign, c.sign);
  }
}

enum class Fcvt { kPadded, kNoTrailingZero, kCompact };

// One call of a fixed-notation formatter, chosen by kind; precision has no effect for kCompact,
// which takes none.
struct Fcvt_case {
  Fcvt kind;
  double value;
  int precision;
  const char* text;
  bool error;
};

size_t run_fcvt(const Fcvt_case& c, char* text, bool* error) {
  switch (c.kind) {
    case Fcvt::kPadded:
      return qn_fcvt(c.value, c.precision, text, error);
    case Fcvt::kNoTrailingZero:
      return qn_fcvt_no_trailing_zero(c.value, c.precision, text, error);
    case Fcvt::kCompact:
      return qn_fcvt_compact(c.value, text, error);
  }
  // Not reached for the three enumerators; it gives the function a return on the path after the
  // switch.
  return 0;
}

TEST(numbers_fcvt, Table) {
  // A sign survives rounding to zero, so -0.001 with two places is "-0.00". Infinities and NaN
  // write "0" and set the error. With a negative precision the rounded places are filled with
  // zeros: 125 at -1 is "120". Compact text never switches to an exponent here: 1e-7 is written
  // out, and 1e-20 becomes plain "0".
  const std::vector<Fcvt_case> cases = {
      {Fcvt::kPadded, 3.14159, 2, "3.14", false},
      {Fcvt::kPadded, 1.005, 2, "1.00", false},
      {Fcvt::kPadded, 0.0, 2, "0.00", false},
      {Fcvt::kPadded, 1e20, 1, "100000000000000000000.0", false},
      {Fcvt::kPadded, -0.001, 2, "-0.00", false},
      {Fcvt::kPadded, -0.0, 1, "-0.0", false},
      {Fcvt::kPadded, kInf, 2, "0", true},
      {Fcvt::kPadded, -kInf, 2, "0", true},
      {Fcvt::kPadded, kNaN, 2, "0", true},
      {Fcvt::kPadded, 2.5, 0, "2", false},
      {Fcvt::kPadded, 3.5, 0, "4", false},
      {Fcvt::kPadded, 0.3, 0, "0", false},
      {Fcvt::kPadded, 0.125, 2, "0.12", false},
      {Fcvt::kPadded, 0.375, 2, "0.38", false},
      {Fcvt::kPadded, 9.9951, 2, "10.00", false},
      {Fcvt::kPadded, 0.006, 2, "0.01", false},
      {Fcvt::kPadded, 0.1, 20, "0.10000000000000000000", false},
      {Fcvt::kPadded, 123.0, 3, "123.000", false},
      {Fcvt::kPadded, 125.0, -1, "120", false},
      {Fcvt::kNoTrailingZero, 1.5, 3, "1.5", false},
      {Fcvt::kNoTrailingZero, 1.0, 3, "1", false},
      {Fcvt::kNoTrailingZero, 1200.0, 3, "1200", false},
      {Fcvt::kNoTrailingZero, 2.0 / 3, 4, "0.6667", false},
      {Fcvt::kCompact, 0.1, 0, "0.1", false},
      {Fcvt::kCompact, 0.1 + 0.2, 0, "0.30000000000000004", false},
      {Fcvt::kCompact, 1e-7, 0, "0.0000001", false},
      {Fcvt::kCompact, 1e-20, 0, "0", false},
      {Fcvt::kCompact, -1e-20, 0, "-0", false},
      {Fcvt::kCompact, kNaN, 0, "0", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.value << " precision " << c.precision);
    // 20 is the largest precision in the table; a case with more places needs a larger buffer.
    char text[QN_FCVT_BUFFER_SIZE(20)];
    // Starting from the opposite of the expected value proves that the call writes the flag on
    // success as well as on failure.
    bool error = !c.error;
    const size_t length = run_fcvt(c, text, &error);
    EXPECT_STREQ(text, c.text);
    EXPECT_EQ(length, std::strlen(c.text));
    EXPECT_EQ(error, c.error);
    // The error pointer may be null, which must not change the length.
    EXPECT_EQ(run_fcvt(c, text, nullptr), length);
  }
}

TEST(numbers_fcvt, LongestTextFillsTheDocumentedBuffer) {
  std::string text(QN_FCVT_BUFFER_SIZE(2) + 8, 'x');
  const size_t length = qn_fcvt(-DBL_MAX, 2, text.data(), nullptr);
  // A sign, 309 integer digits, the point and two decimals make 313 characters; with the NUL they
  // fill the macro's size exactly.
  EXPECT_EQ(length, static_cast<size_t>(QN_FCVT_BUFFER_SIZE(2) - 1));
  EXPECT_EQ(text.substr(0, 18), "-17976931348623157");
  // The explicit length 4 keeps the NUL in the expected string, so the terminator is compared too.
  EXPECT_EQ(text.substr(length - 3, 4), std::string(".00\0", 4));

  std::string tiny(QN_FCVT_BUFFER_SIZE(330), 'x');
  // "0." and 330 places make 332 characters. The 5 is the 324th decimal and so sits at index 325,
  // followed by six padding zeros and the NUL.
  EXPECT_EQ(qn_fcvt(5e-324, 330, tiny.data(), nullptr), 332u);
  EXPECT_EQ(tiny.substr(0, 4), "0.00");
  EXPECT_EQ(tiny.substr(325, 8), std::string("5000000\0", 8));
}

struct Gcvt_case {
  double value;
  qn_gcvt_arg_type type;
  // The most characters the text may take, without the NUL.
  int width;
  const char* text;
  bool error;
};

constexpr qn_gcvt_arg_type kD = QN_GCVT_ARG_DOUBLE;
constexpr qn_gcvt_arg_type kF = QN_GCVT_ARG_FLOAT;

TEST(numbers_gcvt, Table) {
  // With room to spare, 1e14 and 1e-15 stay in fixed notation while 1e15 and 1e-16 take an
  // exponent. In a narrow width digits are rounded off first: 123456789 in 6 characters is
  // "1.23e8". Negative zero loses its sign here, unlike in qn_fcvt. When the error is set the text
  // can be a different number altogether, as "1e30" for 1e300 in width 4, so callers have to look
  // at the flag.
  const std::vector<Gcvt_case> cases = {
      {123456789.0, kD, 6, "1.23e8", false},
      {1e20, kD, 10, "1e20", false},
      {1e14, kD, 20, "100000000000000", false},
      {1e15, kD, 20, "1e15", false},
      {1e-15, kD, 30, "0.000000000000001", false},
      {1e-16, kD, 30, "1e-16", false},
      {0.0001, kD, 10, "0.0001", false},
      {0.1, kD, 32, "0.1", false},
      {1.0, kD, 32, "1", false},
      {1.5e-20, kD, 32, "1.5e-20", false},
      {0.1 + 0.2, kD, 32, "0.30000000000000004", false},
      {-123.456, kD, 31, "-123.456", false},
      {0.0, kD, 31, "0", false},
      {-0.0, kD, 31, "0", false},
      {kInf, kD, 32, "0", true},
      {-kInf, kD, 32, "0", true},
      {kNaN, kD, 32, "0", true},
      {-DBL_MAX, kD, 32, "-1.7976931348623157e308", false},
      {5e-324, kD, 32, "5e-324", false},
      {1e100, kD, 32, "1e100", false},
      {1e-99, kD, 32, "1e-99", false},
      {1e-100, kD, 32, "1e-100", false},
      {1.5e-300, kD, 31, "1.5e-300", false},
      // Fraction digits keep fixed notation beyond 15 integer digits.
      {1234567890123456.5, kD, 31, "1234567890123456.5", false},
      {1234567890123456.0, kD, 31, "1.234567890123456e15", false},
      {123456789012345678.0, kD, 31, "1.2345678901234568e17", false},
      // Narrow widths round within the room they have.
      {3.14159, kD, 4, "3.14", false},
      {1234.5, kD, 4, "1234", false},
      {0.96, kD, 3, "1", false},
      {-0.96, kD, 4, "-1", false},
      {123456.0, kD, 4, "1e5", false},
      {0.001234, kD, 5, "0.001", false},
      {0.0001234, kD, 6, "1.2e-4", false},
      {1.23456789e-20, kD, 8, "1.23e-20", false},
      // Too narrow: what fits is written and the error is set.
      {0.6, kD, 1, "1", true},
      {0.0012, kD, 4, "1e-3", true},
      {1e300, kD, 4, "1e30", true},
      {-1e300, kD, 2, "-1", true},
      // The float kind stops at 6 significant digits.
      {static_cast<double>(0.1f), kF, 31, "0.1", false},
      {1.0 / 3, kF, 31, "0.333333", false},
      {16777216.0, kF, 31, "16777200", false},
      {static_cast<double>(FLT_MAX), kF, 31, "3.40282e38", false},
      {-1.5e-30, kF, 31, "-1.5e-30", false},
      {123456789.0, kF, 4, "1e8", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.value << " width " << c.width);
    // The longest allowed text puts its NUL at index width, so the 'x' at width + 1 must survive.
    // The spare bytes keep that index inside the string.
    std::string text(c.width + 8, 'x');
    bool error = !c.error;
    const size_t length = qn_gcvt(c.value, c.type, c.width, text.data(), &error);
    EXPECT_STREQ(text.c_str(), c.text);
    EXPECT_EQ(length, std::strlen(c.text));
    EXPECT_LE(length, static_cast<size_t>(c.width));
    EXPECT_EQ(text[c.width + 1], 'x');
    EXPECT_EQ(error, c.error);
    EXPECT_EQ(qn_gcvt(c.value, c.type, c.width, text.data(), nullptr), length);
  }
}

TEST(numbers_gcvt, HeaderServesC) {
  // The C function passes width 32, so the buffer needs 33 bytes with the NUL.
  char text[33];
  bool error = true;
  EXPECT_EQ(numbers_gcvt_from_c(-0.5, text, &error), 4u);
  EXPECT_STREQ(text, "-0.5");
  EXPECT_FALSE(error);
}

// Significant digits of a gcvt text: those of the part before any exponent, without the
// zeros that only place the point.
int significant_digits(const std::string& text) {
  std::string digits;
  // Without an 'e', find returns npos and substr takes the whole text.
  for (const char c : text.substr(0, text.find('e'))) {
    if (c >= '0' && c <= '9') digits += c;
  }
  // "0.00120" collects "000120"; the first nonzero digit is at 3 and the last at 4, which makes 2
  // significant digits.
  const size_t first = digits.find_first_not_of('0');
  if (first == std::string::npos) return 0;
  return static_cast<int>(digits.find_last_not_of('0') - first + 1);
}

TEST(numbers_gcvt, FloatKindNeverWritesMoreThanSixDigits) {
  const double values[] = {1.0 / 3,     2.0 / 3,         123456789.0, 1.2345678e-5,
                           9.9999999,   0.1234565,       DBL_MAX,     5e-324,
                           -98765.4321, 1234567890123.0, 16777217.0,  -0.000123456789};
  for (const double v : values) {
    for (int width = 1; width <= 31; ++width) {
      // The widest pass, 31, needs 32 bytes. The returned length is dropped because narrow widths
      // may fail; only the digit limit matters here.
      char text[32];
      (void)qn_gcvt(v, kF, width, text, nullptr);
      SCOPED_TRACE(testing::Message() << v << " width " << width << ": " << text);
      EXPECT_LE(significant_digits(text), 6);
    }
  }
}

struct Ll2str_case {
  long long value;
  // The sign chooses how value is read: negative means signed, positive means its 64 bits taken as
  // unsigned. So -1 gives sixteen f's in radix 16, and -255 gives "-FF" in radix -16.
  int radix;
  bool upper;
  const char* text;  // null: the radix is refused
};

TEST(numbers_ll2str, Table) {
  // Radixes of magnitude 2 to 36 are accepted, and those just outside are refused. LLONG_MIN is
  // covered in both readings because its magnitude does not fit in a long long.
  const std::vector<Ll2str_case> cases = {
      {255, 16, false, "ff"},
      {-255, -16, true, "-FF"},
      {-1, 16, false, "ffffffffffffffff"},
      {255, -16, false, "ff"},
      {0, 10, false, "0"},
      {35, 36, true, "Z"},
      {36, 36, false, "10"},
      {5, 2, false, "101"},
      {LLONG_MIN, -10, false, "-9223372036854775808"},
      {LLONG_MIN, -2, false, "-1000000000000000000000000000000000000000000000000000000000000000"},
      {LLONG_MIN, 10, false, "9223372036854775808"},
      {LLONG_MAX, 36, false, "1y2p0ij32e8e7"},
      {1, 1, false, nullptr},
      {1, 37, false, nullptr},
      {1, 0, false, nullptr},
      {1, -1, false, nullptr},
      {1, -37, false, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.value << " radix " << c.radix);
    // The longest text, LLONG_MIN in radix -2, is a sign and 64 digits, 65 characters before the
    // NUL.
    char text[80];
    std::memset(text, 'x', sizeof text);
    const char* end = ll2str(c.value, text, c.radix, c.upper);
    // A refused radix returns null and leaves the buffer alone, as the 'x' filling shows. The text
    // then has no terminator, so the string checks must be skipped.
    if (c.text == nullptr) {
      EXPECT_EQ(end, nullptr);
      EXPECT_EQ(text[0], 'x');
      continue;
    }
    EXPECT_STREQ(text, c.text);
    EXPECT_EQ(end, text + std::strlen(c.text));
  }
}

struct Longlong10_case {
  long long value;
  // Only the sign matters: the output is decimal even for 16. Negative prints value as signed,
  // positive as unsigned, so -5 with 10 is 2^64 - 5.
  int radix;
  const char* text;
};

TEST(numbers_longlong10_to_str, Table) {
  const std::vector<Longlong10_case> cases = {
      {-5, -10, "-5"},
      {-5, 10, "18446744073709551611"},
      {0, 10, "0"},
      {0, -10, "0"},
      {9, 10, "9"},
      {10, 10, "10"},
      {99, -10, "99"},
      {100, 10, "100"},
      {999999999, 10, "999999999"},
      {1000000000, 10, "1000000000"},
      {LLONG_MAX, 10, "9223372036854775807"},
      {LLONG_MIN, -10, "-9223372036854775808"},
      {-1, 10, "18446744073709551615"},
      {-1, -10, "-1"},
      {1234567, 16, "1234567"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.value << " radix " << c.radix);
    // Neither reading of 64 bits exceeds 20 characters, plus the NUL.
    char text[32];
    const char* end = longlong10_to_str(c.value, text, c.radix);
    EXPECT_STREQ(text, c.text);
    EXPECT_EQ(end, text + std::strlen(c.text));
  }
}

}  // namespace
