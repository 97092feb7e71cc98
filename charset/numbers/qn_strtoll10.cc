// Decimal text to a 64-bit integer. Digits are gathered in 32-bit chunks of nine, and
// overflow is decided once at the end against three-part limits instead of per digit.
#include "qn_numbers.h"

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>

namespace {

// Without an end pointer, this many bytes after the leading spaces are read at most.
constexpr size_t kMaxUnboundedLength = 65535;

// 2^63 and 2^64 - 1 as i * 10^11 + j * 100 + k.
struct Limits {
  uint32_t i;
  uint32_t j;
  uint32_t k;
};
constexpr Limits kNegativeLimits = {92233720, 368547758, 8};
constexpr Limits kPositiveLimits = {184467440, 737095516, 15};

constexpr uint64_t kPow10[] = {1,      10,      100,      1000,      10000,
                               100000, 1000000, 10000000, 100000000, 1000000000};

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Reads up to max_digits digits into *value; returns how many were read.
int read_chunk(const char*& s, const char* last, int max_digits, uint32_t* value) {
  uint32_t v = 0;
  int count = 0;
  while (count < max_digits && s < last && is_digit(*s)) {
    v = v * 10 + static_cast<uint32_t>(*s++ - '0');
    ++count;
  }
  *value = v;
  return count;
}

}  // namespace

long long qn_strtoll10(const char* text, const char** end, int* error) {
  const char* s = text;
  const char* last = nullptr;
  if (end != nullptr) {
    last = *end;
    while (s < last && (*s == ' ' || *s == '\t')) ++s;
  } else {
    while (*s == ' ' || *s == '\t') ++s;
    last = s + strnlen(s, kMaxUnboundedLength);
  }

  auto no_number = [&]() -> long long {
    *error = EDOM;
    if (end != nullptr) *end = text;
    return 0;
  };
  auto finish = [&](const char* stop, long long result) -> long long {
    if (end != nullptr) *end = stop;
    return result;
  };
  auto overflow = [&](const char* stop, bool negative) -> long long {
    *error = ERANGE;
    return finish(stop, negative ? LLONG_MIN : static_cast<long long>(UINT64_MAX));
  };

  if (s >= last) return no_number();
  const bool negative = *s == '-';
  const Limits& limits = negative ? kNegativeLimits : kPositiveLimits;
  *error = negative ? -1 : 0;
  if (*s == '-' || *s == '+') {
    if (++s == last) return no_number();
  }
  if (!is_digit(*s)) return no_number();

  while (s < last && *s == '0') ++s;
  if (s == last) return finish(s, 0);

  auto sign = [negative](uint64_t v) -> long long {
    return static_cast<long long>(negative ? 0 - v : v);
  };

  uint32_t i = 0;
  uint32_t j = 0;
  uint32_t k = 0;
  const int i_digits = read_chunk(s, last, 9, &i);
  if (i_digits < 9) return finish(s, sign(i));
  const int j_digits = read_chunk(s, last, 9, &j);
  if (j_digits < 9) return finish(s, sign(i * kPow10[j_digits] + j));
  const int k_digits = read_chunk(s, last, 2, &k);
  if (k_digits == 0) return finish(s, sign(i * kPow10[9] + j));

  if (k_digits == 1) {
    const uint64_t value = i * 10000000000ULL + j * 10ULL + k;
    if (negative && value > (uint64_t{1} << 63)) return overflow(s, true);
    return finish(s, sign(value));
  }

  if (s < last && is_digit(*s)) return overflow(s + 1, negative);
  const bool accepted =
      i < limits.i || (i == limits.i && (j < limits.j || (j == limits.j && k <= limits.k)));
  if (!accepted) return overflow(s, negative);
  return finish(s, sign(i * 100000000000ULL + j * 100ULL + k));
}
