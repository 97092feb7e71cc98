// Bounded copies and integer parsing with bounds.
#include "qn_strings.h"

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstring>

#include "qnsys/latin1_ctype.h"

namespace {

// Copies and joins C strings, answering the end of the result so that calls can be chained, and
// parses integers within the caller's bounds. The parser takes spaces, a sign, leading zeros and
// digits in that order, and signals failure by a null answer with errno set.
constexpr uint8_t kSpace = 0x08;
constexpr int kMostDigits = 20;

// The entry for c lies at c + 1; the cast keeps bytes from 0x80 up from giving a negative index.
bool is_space(char c) { return (qn_ctype_latin1[static_cast<unsigned char>(c) + 1] & kSpace) != 0; }

// 99 is above the largest radix, 36, so a non-digit or the terminator ends the digit loop.
int digit_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
  if (c >= 'a' && c <= 'z') return c - 'a' + 10;
  return 99;
}

}  // namespace

extern "C" {

// dst needs n + 1 bytes.
char* strmake(char* dst, const char* src, size_t n) {
  const size_t length = strnlen(src, n);
  std::memcpy(dst, src, length);
  dst[length] = '\0';
  return dst + length;
}

char* strxmov(char* dst, const char* src, ...) {
  va_list texts;
  va_start(texts, src);
  for (const char* text = src; text != nullptr; text = va_arg(texts, const char*)) {
    const size_t length = std::strlen(text);
    std::memcpy(dst, text, length);
    dst += length;
  }
  va_end(texts);
  *dst = '\0';
  return dst;
}

const char* str2int(const char* src, int radix, long lower, long upper, long* value) {
  *value = 0;
  if (radix < 2 || radix > 36) {
    errno = EDOM;
    return nullptr;
  }
  while (is_space(*src)) ++src;
  bool negative = false;
  if (*src == '+' || *src == '-') negative = *src++ == '-';
  bool zeros_skipped = false;
  while (*src == '0') {
    ++src;
    zeros_skipped = true;
  }

  // Accumulated as a negative number, so that the most negative value is reachable; 20
  // digits of radix 36 stay far inside 128 bits.
  __int128 negated = 0;
  int digits = 0;
  for (; digits < kMostDigits && digit_value(*src) < radix; ++digits, ++src) {
    negated = negated * radix - digit_value(*src);
  }
  // "0" has no counted digit but is a valid number.
  if (digits == 0 && !zeros_skipped) {
    errno = EDOM;
    return nullptr;
  }

  const auto size_of = [](__int128 bound) { return bound < 0 ? -bound : bound; };
  // With bounds -128 and 127 widest is -128: "-128" passes, while "128" passes the first test and
  // fails result > upper.
  const __int128 widest = -std::max(size_of(lower), size_of(upper));
  const __int128 result = negative ? negated : -negated;
  if (negated < widest || result < lower || result > upper) {
    errno = ERANGE;
    return nullptr;
  }
  *value = static_cast<long>(result);
  errno = 0;
  return src;
}

}  // extern "C"
