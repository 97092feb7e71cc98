// The integer parsers: white space, one sign, digits of any base from 2 to 36 with a sticky
// overflow flag, then the result clamped to the range of the slot's type.
#include <cerrno>
#include <cstdint>

#include "number_slots/number_slots_ascii.h"

namespace {

constexpr uint64_t kMax32 = 4294967295u;
constexpr uint64_t kMax64 = UINT64_MAX;

struct Digits {
  uint64_t value = 0;
  bool negative = false;
  bool overflow = false;
  bool found = false;  // false: no number (error and end already set)
};

int digit_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
  if (c >= 'a' && c <= 'z') return c - 'a' + 10;
  return 99;
}

// Reads the digits; max is the largest value the parser accumulates.
Digits read_digits(const CHARSET_INFO* cs, const char* text, size_t length, int base, uint64_t max,
                   const char** end, int* error) {
  Digits digits;
  *error = 0;
  const char* p = text;
  const char* const last = text + length;
  while (p < last && (cs->ctype_map[static_cast<unsigned char>(*p) + 1] & CT_SPACE) != 0) ++p;
  if (p < last && (*p == '-' || *p == '+')) digits.negative = *p++ == '-';
  // A base outside 2 to 36 has no digits (and would divide by zero below).
  const bool base_ok = base >= 2 && base <= 36;
  const uint64_t cutoff = base_ok ? max / static_cast<unsigned>(base) : 0;
  const unsigned cutlim = base_ok ? static_cast<unsigned>(max % static_cast<unsigned>(base)) : 0;
  const char* const first_digit = p;
  for (; base_ok && p < last; ++p) {
    const int digit = digit_value(*p);
    if (digit >= base) break;
    if (digits.value > cutoff ||
        (digits.value == cutoff && static_cast<unsigned>(digit) > cutlim)) {
      digits.overflow = true;
    } else if (!digits.overflow) {
      digits.value = digits.value * static_cast<unsigned>(base) + static_cast<unsigned>(digit);
    }
  }
  if (p == first_digit) {
    *error = EDOM;
    *end = text;
    return digits;
  }
  *end = p;
  digits.found = true;
  return digits;
}

// The signed parsers: limit is the largest positive value (2^31 - 1 or 2^63 - 1).
long long to_signed(const Digits& digits, uint64_t limit, int* error) {
  if (!digits.found) return 0;
  if (digits.negative) {
    if (digits.overflow || digits.value > limit + 1) {
      *error = ERANGE;
      return -static_cast<long long>(limit) - 1;
    }
    return static_cast<long long>(0 - digits.value);
  }
  if (digits.overflow || digits.value > limit) {
    *error = ERANGE;
    return static_cast<long long>(limit);
  }
  return static_cast<long long>(digits.value);
}

uint64_t to_unsigned(const Digits& digits, uint64_t max, int* error) {
  if (!digits.found) return 0;
  if (digits.overflow) {
    *error = ERANGE;
    return max;
  }
  return digits.negative ? 0 - digits.value : digits.value;
}

}  // namespace

long qn_parse_long_8bit(const CHARSET_INFO* cs, const char* text, size_t length, int base,
                        const char** end, int* error) {
  const Digits digits = read_digits(cs, text, length, base, kMax32, end, error);
  return static_cast<long>(to_signed(digits, INT32_MAX, error));
}

unsigned long qn_parse_ulong_8bit(const CHARSET_INFO* cs, const char* text, size_t length, int base,
                                  const char** end, int* error) {
  const Digits digits = read_digits(cs, text, length, base, kMax32, end, error);
  return to_unsigned(digits, kMax32, error);
}

long long qn_parse_longlong_8bit(const CHARSET_INFO* cs, const char* text, size_t length, int base,
                                 const char** end, int* error) {
  const Digits digits = read_digits(cs, text, length, base, kMax64, end, error);
  return to_signed(digits, INT64_MAX, error);
}

unsigned long long qn_parse_ulonglong_8bit(const CHARSET_INFO* cs, const char* text, size_t length,
                                           int base, const char** end, int* error) {
  const Digits digits = read_digits(cs, text, length, base, kMax64, end, error);
  return to_unsigned(digits, kMax64, error);
}
