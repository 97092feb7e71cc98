// Decimal text to double. The number is scanned here, with the limits on fraction digits and
// exponent, and reduced to "<digits>e<exponent>"; from_chars does the correctly rounded
// conversion of that reduced text only, so it never sees a sign, "inf", "nan" or "0x".
#include "qn_numbers.h"

#include <algorithm>
#include <cerrno>
#include <cfloat>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <system_error>

namespace {

constexpr int kMaxFractionDigits = 30;
constexpr int kMaxZeroRun = 309;
constexpr int kMaxExponent = 19999;

// A double needs at most 767 significant digits to tell it from its neighbours' midpoints;
// digits beyond these are kept only as one sticky non-zero digit.
constexpr int kMaxKeptDigits = 800;

// Kept digits, a sticky digit, 'e' and a signed 64-bit exponent.
constexpr int kReducedTextSize = kMaxKeptDigits + 1 + 1 + 21;

// Decimal positions beyond which every value overflows or underflows without looking closer.
constexpr int64_t kOverflowPosition = 310;
constexpr int64_t kUnderflowPosition = -325;

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool is_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Within the digit limits of the scan, whatever the texts hold.
constexpr int kFewDigits = 19;

// For the number from_chars read in [s, last): at most kFewDigits significant digits before
// its exponent. Found by searching, not by looking at every digit.
bool has_few_digits(const char* s, const char* last) {
  if (last - s <= kFewDigits) return true;
  const auto find = [last](const char* from, char c) {
    const void* at = std::memchr(from, c, static_cast<size_t>(last - from));
    return at == nullptr ? last : static_cast<const char*>(at);
  };
  const char* mantissa_end = std::min(find(s, 'e'), find(s, 'E'));
  const char* first = s;
  while (first < mantissa_end && (*first == '0' || *first == '.')) ++first;
  const char* point = find(first, '.');
  const ptrdiff_t digits = (mantissa_end - first) - (point < mantissa_end ? 1 : 0);
  return digits <= kFewDigits;
}

// The significant digits of the number as it is scanned.
class Digit_collector {
 public:
  // A digit of the integer part or one of the fraction that counts.
  void take(char c, bool fraction) {
    if (count_ == 0 && c == '0') {
      if (fraction) --exponent_;
      return;
    }
    // Only "none" and "fewer than kMaxFractionDigits" are asked, so the count stops there
    // and cannot overflow on an integer part of billions of digits.
    if (count_ < kMaxFractionDigits) ++count_;
    if (fraction) --exponent_;
    if (kept_ < kMaxKeptDigits) {
      digits_[kept_++] = c;
    } else {
      ++exponent_;  // dropped, so the kept digits move up one place
      if (c != '0') sticky_ = true;
    }
  }

  int count() const { return count_; }
  bool empty() const { return count_ == 0; }

  // The reduced text for from_chars, with exponent adjusted by extra.
  const char* finish(int64_t extra, char** last) {
    int length = kept_;
    int64_t exponent = exponent_ + extra;
    if (sticky_) {
      digits_[length++] = '1';
      --exponent;
    }
    char* p = digits_ + length;
    *p++ = 'e';
    *last = std::to_chars(p, digits_ + kReducedTextSize, exponent).ptr;
    return digits_;
  }

  // Decimal position of the leading digit: value = 0.d1d2... x 10^position.
  int64_t position(int64_t extra) const { return exponent_ + extra + kept_; }

 private:
  char digits_[kReducedTextSize];
  int kept_ = 0;
  int count_ = 0;
  int64_t exponent_ = 0;
  bool sticky_ = false;
};

}  // namespace

double qn_strtod(const char* text, const char** end, int* error) {
  const char* const last = *end;
  const char* s = text;
  *error = 0;

  while (s < last && is_space(*s)) ++s;
  bool negative = false;
  if (s < last && (*s == '-' || *s == '+')) negative = *s++ == '-';

  const bool starts_number =
      s < last && (is_digit(*s) || (*s == '.' && s + 1 < last && is_digit(s[1])));
  if (!starts_number) {
    *end = text;
    return 0.0;
  }

  // Most texts hold few digits: from_chars reads them as they stand and rounds the very
  // value the full scan below would reduce them to. Overflow and underflow take the scan.
  {
    double magnitude = 0.0;
    const auto r = std::from_chars(s, last, magnitude);
    if (r.ec == std::errc{} && has_few_digits(s, r.ptr)) {
      *end = r.ptr;
      return negative ? -magnitude : magnitude;
    }
  }

  Digit_collector digits;
  while (s < last && is_digit(*s)) digits.take(*s++, false);
  if (s < last && *s == '.') {
    ++s;
    int zero_run = 0;
    for (; s < last && is_digit(*s); ++s) {
      const bool counts =
          digits.count() < kMaxFractionDigits && (digits.empty() || zero_run < kMaxZeroRun);
      // Saturates like the digit count: only "shorter than kMaxZeroRun" is asked.
      zero_run = *s != '0' ? 0 : zero_run < kMaxZeroRun ? zero_run + 1 : zero_run;
      if (counts) digits.take(*s, true);
    }
  }

  int64_t exponent = 0;
  if (s < last && (*s == 'e' || *s == 'E')) {
    const char* p = s + 1;
    bool negative_exponent = false;
    if (p < last && (*p == '-' || *p == '+')) negative_exponent = *p++ == '-';
    if (p < last && is_digit(*p)) {
      for (; p < last && is_digit(*p); ++p) {
        if (exponent < kMaxExponent) exponent = exponent * 10 + (*p - '0');
      }
      if (exponent > kMaxExponent) exponent = kMaxExponent;
      if (negative_exponent) exponent = -exponent;
      s = p;
    }
  }
  *end = s;

  double magnitude = 0.0;
  if (!digits.empty()) {
    const int64_t position = digits.position(exponent);
    bool overflow = position > kOverflowPosition;
    if (!overflow && position >= kUnderflowPosition) {
      char* reduced_last = nullptr;
      const char* reduced = digits.finish(exponent, &reduced_last);
      const auto r = std::from_chars(reduced, reduced_last, magnitude);
      // Out of range is overflow only for large numbers; small ones underflow to zero.
      if (r.ec == std::errc::result_out_of_range) {
        overflow = position > 0;
        magnitude = 0.0;
      }
    }
    if (overflow) {
      *error = EOVERFLOW;
      magnitude = DBL_MAX;
    }
  }
  return negative ? -magnitude : magnitude;
}
