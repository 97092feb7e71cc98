// Digit generation for the double formatters. The standard library's to_chars is correctly
// rounded (shortest round-trip form and fixed precision alike) and never allocates, so the
// digits are cut out of its output inside the caller's buffer.
#include "qn_numbers.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <system_error>

namespace {

struct Digits {
  int length;
  int decpt;
};

// Length of the digits without their trailing zeros (0 for an all-zero string).
int trim_trailing_zeros(const char* digits, int length) {
  while (length > 0 && digits[length - 1] == '0') --length;
  return length;
}

// Turns "d.ddde[+-]xx" (or "de[+-]xx") at buf into the digits "dddd" at buf.
Digits scientific_to_digits(char* buf, const char* last) {
  const auto* e = static_cast<const char*>(std::memchr(buf, 'e', static_cast<size_t>(last - buf)));
  if (e == nullptr) e = last;
  int length = static_cast<int>(e - buf);
  if (length > 1 && buf[1] == '.') {
    std::memmove(buf + 1, buf + 2, static_cast<size_t>(length - 2));
    --length;
  }
  int exponent = 0;
  if (e < last) {
    const char* p = e + 1;
    const bool negative = *p == '-';
    // The sign is always written, then two or three digits.
    for (++p; p < last; ++p) exponent = exponent * 10 + (*p - '0');
    if (negative) exponent = -exponent;
  }
  return {trim_trailing_zeros(buf, length), exponent + 1};
}

// Turns "iii.fff" (or "iii") at buf into significant digits at buf; an empty result means
// the value rounded to zero.
Digits fixed_to_digits(char* buf, const char* last) {
  int decpt = 0;
  const char* p = buf;
  while (p < last && *p != '.') {
    ++p;
    ++decpt;
  }
  char* out = buf;
  for (const char* q = buf; q < last; ++q) {
    if (*q == '.') continue;
    if (out == buf && *q == '0') {
      --decpt;  // a leading zero moves the point right by one place
      continue;
    }
    *out++ = *q;
  }
  const int length = trim_trailing_zeros(buf, static_cast<int>(out - buf));
  if (length == 0) return {0, 1};
  return {length, decpt};
}

Digits shortest(double magnitude, char* buf) {
  const auto r =
      std::to_chars(buf, buf + QN_DTOA_BUFF_SIZE, magnitude, std::chars_format::scientific);
  return scientific_to_digits(buf, r.ptr);
}

Digits significant(double magnitude, int count, char* buf) {
  const auto r = std::to_chars(buf, buf + QN_DTOA_BUFF_SIZE, magnitude,
                               std::chars_format::scientific, count - 1);
  return scientific_to_digits(buf, r.ptr);
}

// Rounds to a multiple of 10^places (places > 0) with ties to even. The integer part of a
// double is exact in decimal, and the fraction only matters as a sticky bit.
Digits round_to_tens(double magnitude, int places, char* buf) {
  const double integral = std::trunc(magnitude);
  const bool sticky = integral != magnitude;
  int length = 0;
  if (integral != 0) {
    const auto r =
        std::to_chars(buf, buf + QN_DTOA_BUFF_SIZE, integral, std::chars_format::fixed, 0);
    length = static_cast<int>(r.ptr - buf);
  }
  const int keep = length - places;
  if (keep < 0) return {0, 1};

  bool tail_nonzero = sticky;
  for (int i = keep + 1; i < length && !tail_nonzero; ++i) tail_nonzero = buf[i] != '0';
  const char first_dropped = buf[keep];
  const bool last_kept_odd = keep > 0 && (buf[keep - 1] - '0') % 2 == 1;
  const bool round_up =
      first_dropped > '5' || (first_dropped == '5' && (tail_nonzero || last_kept_odd));

  int decpt = length;
  int kept = keep;
  if (round_up) {
    int i = kept - 1;
    while (i >= 0 && buf[i] == '9') buf[i--] = '0';
    if (i >= 0) {
      ++buf[i];
    } else {
      // Every kept digit carried (or none was kept): the result is 10^decpt.
      buf[0] = '1';
      kept = 1;
      ++decpt;
    }
  }
  kept = trim_trailing_zeros(buf, kept);
  if (kept == 0) return {0, 1};
  return {kept, decpt};
}

// Rounding to tens at this many places or more leaves nothing of any double; the limit also
// keeps the negation of ndigits from overflowing.
constexpr int kMaxTensPlaces = 400;

Digits places(double magnitude, int ndigits, char* buf) {
  if (ndigits < 0) {
    return round_to_tens(magnitude, ndigits < -kMaxTensPlaces ? kMaxTensPlaces : -ndigits, buf);
  }
  const auto r =
      std::to_chars(buf, buf + QN_DTOA_BUFF_SIZE, magnitude, std::chars_format::fixed, ndigits);
  return fixed_to_digits(buf, r.ptr);
}

}  // namespace

char* qn_double_to_digits(double value, int mode, int ndigits, int* decpt, int* sign, char** rve,
                          char* buf) {
  *sign = std::signbit(value) ? 1 : 0;
  Digits d;
  if (!std::isfinite(value) || value == 0) {
    buf[0] = '0';
    d = {1, std::isfinite(value) ? 1 : QN_DTOA_NONFINITE_DECPT};
  } else {
    const double magnitude = std::fabs(value);
    d = shortest(magnitude, buf);
    if (mode == 5) {
      if (d.length - d.decpt > ndigits) d = places(magnitude, ndigits, buf);
    } else {
      const int wanted = ndigits < 1 ? 1 : ndigits;
      if (d.length > wanted) d = significant(magnitude, wanted, buf);
    }
  }
  buf[d.length] = '\0';
  *decpt = d.decpt;
  if (rve != nullptr) *rve = buf + d.length;
  return buf;
}
