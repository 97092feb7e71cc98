// Formatting, filling and scanning slots, and the two parsers that hand over to the number
// conversions of qn_numbers.h.
#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "number_slots/number_slots_ascii.h"
#include "qn_numbers.h"

namespace {

// A length of INT32_MAX stands for a NUL-terminated text of at most this many bytes.
constexpr size_t kUnboundedLength = 2147483647;
constexpr size_t kUnboundedLimit = 65535;

// Only the sign of radix counts; a negative one reads value as signed. No NUL is written, and a
// text that does not fit keeps its leading characters: -123 with radix -10 and size 3 leaves "-12"
// and returns 3.
size_t to_decimal(char* dst, size_t size, int radix, long long value) {
  size_t written = 0;
  if (radix < 0 && value < 0) {
    if (size == 0) return 0;
    dst[written++] = '-';
  }
  // The magnitude, or the value as unsigned, is what longlong10_to_str writes after the sign.
  char digits[24];
  const char* digits_end = longlong10_to_str(value, digits, radix < 0 ? -10 : 10);
  const char* first = digits[0] == '-' ? digits + 1 : digits;
  const size_t count = std::min(static_cast<size_t>(digits_end - first), size - written);
  std::memcpy(dst + written, first, count);
  return written + count;
}

// The table entry for a byte sits one place after its value, and the cast keeps bytes from 0x80 up
// from indexing before the table.
bool is_space(const CHARSET_INFO* cs, char c) {
  return (cs->ctype_map[static_cast<unsigned char>(c) + 1] & CT_SPACE) != 0;
}

}  // namespace

size_t qn_format_8bit(const CHARSET_INFO*, char* dst, size_t size, const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  const int length = std::vsnprintf(dst, size, format, arguments);
  va_end(arguments);
  // vsnprintf returns the length of the whole text, so a result of size or more means that dst
  // holds a cut text.
  return length < 0 ? 0 : static_cast<size_t>(length);
}

size_t qn_long_to_decimal_8bit(const CHARSET_INFO*, char* dst, size_t size, int radix, long value) {
  return to_decimal(dst, size, radix, value);
}

size_t qn_longlong_to_decimal_8bit(const CHARSET_INFO*, char* dst, size_t size, int radix,
                                   long long value) {
  return to_decimal(dst, size, radix, value);
}

void qn_fill_8bit(const CHARSET_INFO*, char* dst, size_t length, int code) {
  std::memset(dst, static_cast<unsigned char>(code), length);
}

double qn_parse_double_8bit(const CHARSET_INFO*, char* text, size_t length, char** end,
                            int* error) {
  // stop goes in as the limit and comes back as the place where the number ended. A NUL ends the
  // scan, so the larger limit does not read past a terminated text.
  const char* stop = text + (length == kUnboundedLength ? kUnboundedLimit : length);
  const double value = qn_strtod(text, &stop, error);
  *end = text + (stop - text);
  return value;
}

long long qn_parse_longlong10_8bit(const CHARSET_INFO*, const char* text, const char** end,
                                   int* error) {
  // *end is read as the limit of the text before it is set; a null end makes the text
  // NUL-terminated.
  return qn_strtoll10(text, end, error);
}

// Kind 1 counts a point and the zeros after it, 3 for ".005", and gives 0 without a point; kind 2
// counts leading spaces; other kinds give 0.
size_t qn_scan_8bit(const CHARSET_INFO* cs, const char* begin, const char* end, int kind) {
  const char* p = begin;
  if (kind == 1) {
    if (p >= end || *p != '.') return 0;
    for (++p; p < end && *p == '0'; ++p) {
    }
  } else if (kind == 2) {
    while (p < end && is_space(cs, *p)) ++p;
  }
  return static_cast<size_t>(p - begin);
}
