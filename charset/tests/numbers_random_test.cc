// Randomized comparisons against the C library, which rounds correctly too: the formatters'
// digits, the parser's values and the round trip between them. Fixed seeds keep every run
// the same.
#include "qn_numbers.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cfloat>
#include <cinttypes>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

namespace {

constexpr int kSamples = 100000;

double from_bits(uint64_t bits) {
  double v;
  std::memcpy(&v, &bits, sizeof v);
  return v;
}

uint64_t bits_of(double v) {
  uint64_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  return bits;
}

// Finite doubles spread over every exponent. Exact powers of two are left out: their
// rounding interval is lopsided, so the C library's nearest n digits can miss it while
// another n-digit string reads back.
class Random_doubles {
 public:
  explicit Random_doubles(uint64_t seed) : engine_(seed) {}

  double next() {
    for (;;) {
      const uint64_t bits = engine_();
      const double v = from_bits(bits);
      if (std::isfinite(v) && (bits & ((uint64_t{1} << 52) - 1)) != 0) return v;
    }
  }

  // A double of moderate size (below 2^53) with a short or long fraction.
  double next_moderate() {
    const double mantissa = std::ldexp(static_cast<double>(engine_() >> 11), -53);
    const int exponent = static_cast<int>(engine_() % 26) - 10;
    const double v = mantissa * std::pow(10.0, exponent);
    return engine_() % 2 ? -v : v;
  }

  uint64_t raw() { return engine_(); }

 private:
  std::mt19937_64 engine_;
};

std::string printf_string(const char* format, int precision, double v) {
  char text[512];
  std::snprintf(text, sizeof text, format, precision, v);
  return text;
}

// Digits of %.*e with the point, exponent and trailing zeros removed; *decpt as for
// qn_double_to_digits.
std::string printf_digits(double v, int count, int* decpt) {
  const std::string text = printf_string("%.*e", count - 1, std::fabs(v));
  std::string digits;
  size_t i = 0;
  for (; text[i] != 'e'; ++i) {
    if (text[i] != '.') digits += text[i];
  }
  *decpt = std::atoi(text.c_str() + i + 1) + 1;
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  return digits;
}

// Fewest significant digits whose correctly rounded %.*e text reads back as v. More digits
// only come closer to v, so the count can be found by bisection.
int shortest_digit_count(double v) {
  int low = 1;
  int high = 17;
  while (low < high) {
    const int count = (low + high) / 2;
    if (std::strtod(printf_string("%.*e", count - 1, v).c_str(), nullptr) == v) {
      high = count;
    } else {
      low = count + 1;
    }
  }
  return low;
}

TEST(numbers_random, GcvtWidth32ReadsBackThroughStrtod) {
  Random_doubles random(20240101);
  for (int n = 0; n < kSamples; ++n) {
    const double v = random.next();
    char text[33];
    bool error = true;
    const size_t length = qn_gcvt(v, QN_GCVT_ARG_DOUBLE, 32, text, &error);
    ASSERT_FALSE(error) << text;
    ASSERT_EQ(length, std::strlen(text));

    const char* end = text + length;
    int parse_error = -1;
    const double back = qn_strtod(text, &end, &parse_error);
    ASSERT_EQ(bits_of(back), bits_of(v)) << text;
    ASSERT_EQ(end, text + length) << text;
    ASSERT_EQ(parse_error, 0);
    ASSERT_EQ(std::strtod(text, nullptr), v) << text;
  }
}

TEST(numbers_random, Mode4DigitsMatchPrintf) {
  Random_doubles random(7);
  for (int n = 0; n < kSamples; ++n) {
    const double v = random.next();
    const int ndigits = 1 + static_cast<int>(random.raw() % 17);
    const int shortest = shortest_digit_count(v);
    int expected_decpt = 0;
    const std::string expected =
        printf_digits(v, shortest <= ndigits ? shortest : ndigits, &expected_decpt);

    char buf[QN_DTOA_BUFF_SIZE];
    int decpt = 0;
    int sign = 0;
    char* end = nullptr;
    const char* digits = qn_double_to_digits(v, 4, ndigits, &decpt, &sign, &end, buf);
    ASSERT_EQ(digits, expected) << v << " ndigits " << ndigits;
    ASSERT_EQ(decpt, expected_decpt) << v << " ndigits " << ndigits;
    ASSERT_EQ(sign, std::signbit(v) ? 1 : 0);
  }
}

TEST(numbers_random, FcvtMatchesPrintf) {
  Random_doubles random(99);
  for (int n = 0; n < kSamples; ++n) {
    const double v = random.next_moderate();
    const int precision = static_cast<int>(random.raw() % 21);
    // Places after the point of the shortest digits that read back.
    int decpt = 0;
    const int shortest_places =
        static_cast<int>(printf_digits(v, shortest_digit_count(v), &decpt).size()) - decpt;
    std::string expected;
    if (shortest_places <= precision) {
      const int places = shortest_places > 0 ? shortest_places : 0;
      expected = printf_string("%.*f", places, v);
      if (places == 0 && precision > 0) expected += '.';
      expected.append(precision - places, '0');
    } else {
      expected = printf_string("%.*f", precision, v);
    }

    char text[QN_FCVT_BUFFER_SIZE(20)];
    bool error = true;
    const size_t length = qn_fcvt(v, precision, text, &error);
    ASSERT_EQ(text, expected) << v << " precision " << precision;
    ASSERT_EQ(length, expected.size());
    ASSERT_FALSE(error);
  }
}

// Decimal texts of at most 30 significant digits: random digit strings with the point
// anywhere, and renderings of random doubles to random precision, which land next to the
// values where rounding is hardest.
class Random_decimal_texts {
 public:
  explicit Random_decimal_texts(uint64_t seed) : engine_(seed), doubles_(seed + 1) {}

  std::string next() {
    std::string text;
    if (engine_() % 4 == 0) text.append(engine_() % 3, ' ');
    switch (engine_() % 3) {
      case 0:
        text += '-';
        break;
      case 1:
        if (engine_() % 4 == 0) text += '+';
        break;
    }
    if (engine_() % 2 == 0) {
      const int precision = static_cast<int>(engine_() % 30);
      text += printf_string("%.*e", precision, std::fabs(doubles_.next()));
      return text;
    }
    const int count = 1 + static_cast<int>(engine_() % 30);
    std::string digits;
    for (int i = 0; i < count; ++i) digits += static_cast<char>('0' + engine_() % 10);
    const size_t point = engine_() % (digits.size() + 1);
    if (point == 0)
      text += "0." + std::string(engine_() % 6, '0') + digits;
    else if (point == digits.size())
      text += digits;
    else
      text += digits.substr(0, point) + "." + digits.substr(point);
    if (engine_() % 3 != 0) {
      text += engine_() % 2 ? 'e' : 'E';
      const int exponent = static_cast<int>(engine_() % 700) - 350;
      text += std::to_string(exponent);
    }
    return text;
  }

 private:
  std::mt19937_64 engine_;
  Random_doubles doubles_;
};

TEST(numbers_random, StrtodMatchesLibc) {
  Random_decimal_texts texts(31337);
  for (int n = 0; n < kSamples; ++n) {
    const std::string text = texts.next();
    char* libc_end = nullptr;
    const double expected = std::strtod(text.c_str(), &libc_end);

    const char* end = text.data() + text.size();
    int error = -1;
    const double value = qn_strtod(text.data(), &end, &error);
    ASSERT_EQ(end, libc_end) << text;
    if (std::isinf(expected)) {
      ASSERT_EQ(value, std::copysign(DBL_MAX, expected)) << text;
      ASSERT_EQ(error, EOVERFLOW) << text;
    } else {
      ASSERT_EQ(bits_of(value), bits_of(expected)) << text;
      ASSERT_EQ(error, 0) << text;
    }
  }
}

TEST(numbers_random, IntegerTextMatchesPrintf) {
  std::mt19937_64 engine(4242);
  for (int n = 0; n < kSamples; ++n) {
    // Random lengths: shift a random value right by a random amount.
    const uint64_t bits = engine() >> (engine() % 64);
    const long long value = static_cast<long long>(engine() % 2 ? bits : 0 - bits);
    char text[80];
    char expected[80];

    std::snprintf(expected, sizeof expected, "%lld", value);
    ASSERT_EQ(longlong10_to_str(value, text, -10), text + std::strlen(expected));
    ASSERT_STREQ(text, expected);
    int error = 1234;
    const char* end = text + std::strlen(text);
    ASSERT_EQ(qn_strtoll10(text, &end, &error), value) << text;
    ASSERT_EQ(error, value < 0 ? -1 : 0) << text;

    std::snprintf(expected, sizeof expected, "%" PRIu64, static_cast<uint64_t>(value));
    ASSERT_EQ(longlong10_to_str(value, text, 10), text + std::strlen(expected));
    ASSERT_STREQ(text, expected);
    error = 1234;
    ASSERT_EQ(qn_strtoll10(text, nullptr, &error), value) << text;
    ASSERT_EQ(error, 0) << text;

    std::snprintf(expected, sizeof expected, "%" PRIx64, static_cast<uint64_t>(value));
    ASSERT_EQ(ll2str(value, text, 16, false), text + std::strlen(expected));
    ASSERT_STREQ(text, expected);
    std::snprintf(expected, sizeof expected, "%" PRIo64, static_cast<uint64_t>(value));
    ASSERT_EQ(ll2str(value, text, 8, true), text + std::strlen(expected));
    ASSERT_STREQ(text, expected);
  }
}

}  // namespace
