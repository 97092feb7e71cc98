// The rounded decimal parser: up to 20 significant digits, a fraction and an exponent that
// shift the point, rounded half up to an integer of the signed or unsigned 64-bit range.
#include <cerrno>
#include <cstdint>

#include "number_slots/number_slots_ascii.h"

namespace {

// The largest value that one more decimal digit (0 to 5) still fits after.
constexpr uint64_t kCutoff = UINT64_MAX / 10;
constexpr uint64_t kSignedMagnitude = uint64_t{1} << 63;
// Shifts beyond these leave no digit, or no room for one.
constexpr int64_t kMaxShift = 20;
constexpr int64_t kMinShift = -19;

constexpr uint64_t kPow10[] = {1u,
                               10u,
                               100u,
                               1000u,
                               10000u,
                               100000u,
                               1000000u,
                               10000000u,
                               100000000u,
                               1000000000u,
                               10000000000u,
                               100000000000u,
                               1000000000000u,
                               10000000000000u,
                               100000000000000u,
                               1000000000000000u,
                               10000000000000000u,
                               100000000000000000u,
                               1000000000000000000u,
                               10000000000000000000u};

bool is_digit(char c) { return c >= '0' && c <= '9'; }

class Rounded_parse {
 public:
  Rounded_parse(bool unsigned_range, const char** end, int* error)
      : unsigned_(unsigned_range), end_(end), error_(error) {}

  // No number: EDOM and 0.
  unsigned long long none(const char* stop) const {
    *end_ = stop;
    *error_ = EDOM;
    return 0;
  }

  // Out of range on the number's side.
  unsigned long long too_big(const char* stop) const {
    *end_ = stop;
    *error_ = ERANGE;
    if (unsigned_) return negative_ ? 0 : UINT64_MAX;
    return negative_ ? static_cast<unsigned long long>(INT64_MIN) : INT64_MAX;
  }

  // The value v with the sign, clamped to the range.
  unsigned long long finish(uint64_t v, const char* stop) const {
    *end_ = stop;
    *error_ = 0;
    if (!negative_) {
      if (!unsigned_ && v > INT64_MAX) return too_big(stop);
      return v;
    }
    if (unsigned_) return v == 0 ? 0 : too_big(stop);
    if (v > kSignedMagnitude) return too_big(stop);
    return 0 - v;
  }

  bool negative_ = false;

 private:
  bool unsigned_;
  const char** end_;
  int* error_;
};

}  // namespace

unsigned long long qn_parse_ulonglong10_rounded_8bit(const CHARSET_INFO*, const char* text,
                                                     size_t length, int unsigned_flag,
                                                     const char** end, int* error) {
  Rounded_parse parse(unsigned_flag != 0, end, error);
  if (length == 0) return parse.none(text);
  const char* p = text;
  const char* const last = text + length;
  while (p < last && (*p == ' ' || *p == '\t')) ++p;
  if (p == last) return parse.none(last);
  if (*p == '-' || *p == '+') {
    parse.negative_ = *p++ == '-';
    if (p == last) return parse.none(last);
  }
  const char* const after_sign = p;

  // Nine digits always fit.
  uint64_t v = 0;
  const char* const fast_end = p + 9 < last ? p + 9 : last;
  while (p < fast_end && is_digit(*p)) v = v * 10 + static_cast<unsigned>(*p++ - '0');
  if (p == last) return parse.finish(v, p);

  // The other digits, with at most one point; digits beyond 20 significant ones only move the
  // point, and the first of them rounds.
  int64_t shift = 0;
  bool digits = p > after_sign;
  bool point = false;
  bool overflowed = false;
  bool round_up = false;
  for (; p < last; ++p) {
    if (*p == '.') {
      if (point) {
        round_up = false;  // a second point ends the number, unrounded
        break;
      }
      point = true;
      continue;
    }
    if (!is_digit(*p)) break;
    digits = true;
    const unsigned digit = static_cast<unsigned>(*p - '0');
    if (overflowed) {
      if (!point) ++shift;
    } else if (v < kCutoff || (v == kCutoff && digit <= 5)) {
      v = v * 10 + digit;
      if (point) --shift;
    } else {
      overflowed = true;
      if (v == kCutoff) {
        v = UINT64_MAX;
        round_up = true;
        if (point) --shift;
      } else {
        round_up = digit >= 5;
        if (!point) ++shift;
      }
    }
  }
  if (!digits) return parse.none(after_sign);

  // Exponent.
  if (p < last && (*p == 'e' || *p == 'E')) {
    ++p;
    bool exponent_negative = false;
    if (p < last && (*p == '-' || *p == '+')) exponent_negative = *p++ == '-';
    int64_t exponent = 0;
    for (; p < last && is_digit(*p); ++p) {
      const int digit = *p - '0';
      if (exponent > (INT64_MAX - digit) / 10) return parse.too_big(p);
      exponent = exponent * 10 + digit;
    }
    if (exponent_negative) exponent = -exponent;
    // Beyond the shifts that matter any sum gives the same result.
    if (__builtin_add_overflow(shift, exponent, &shift)) {
      shift = exponent < 0 ? INT64_MIN : INT64_MAX;
    }
  }

  if (shift == 0) {
    if (round_up) {
      if (v == UINT64_MAX) return parse.too_big(p);
      ++v;
    }
  } else if (shift < 0) {
    if (shift < kMinShift) return parse.finish(0, p);
    const uint64_t divisor = kPow10[-shift];
    const uint64_t remainder = v % divisor;
    v = v / divisor + (remainder >= divisor / 2 ? 1 : 0);
  } else {
    if (v == 0) return parse.finish(0, p);
    if (shift > kMaxShift) return parse.too_big(p);
    for (int64_t i = 0; i < shift; ++i) {
      if (v > kCutoff) return parse.too_big(p);
      v *= 10;
    }
  }
  return parse.finish(v, p);
}
