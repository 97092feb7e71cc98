// Counting and positioning characters, and the well-formed prefix by decode_char.
#include "multibyte/mb_ops.h"

#include "multibyte/mb_char.h"

using quarn::charset::as_bytes;
using quarn::charset::char_step;

size_t qn_char_count_mb(const CHARSET_INFO* cs, const char* begin, const char* end) {
  size_t count = 0;
  for (const char* p = begin; p < end; p += char_step(cs, p, end)) ++count;
  return count;
}

size_t qn_char_offset_mb(const CHARSET_INFO* cs, const char* begin, const char* end, size_t n) {
  const char* p = begin;
  for (; n != 0 && p < end; --n) p += char_step(cs, p, end);
  // A value past the range tells the caller that the range is too short.
  return n == 0 ? static_cast<size_t>(p - begin) : static_cast<size_t>(end - begin) + 2;
}

size_t qn_well_formed_length_mb(const CHARSET_INFO* cs, const char* begin, const char* end,
                                size_t n, int* error) {
  *error = 0;
  const uint8_t* p = as_bytes(begin);
  const uint8_t* const stop = as_bytes(end);
  for (; n != 0; --n) {
    uint64_t code = 0;
    const int used = cs->charset_ops->decode_char(cs, &code, p, stop);
    if (used <= 0) {
      *error = p < stop ? 1 : 0;
      break;
    }
    p += used;
  }
  return static_cast<size_t>(p - as_bytes(begin));
}
