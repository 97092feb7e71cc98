/*
 * Adds up display width by decoding the range one character at a time.
 */
#include "multibyte/mb_ops.h"

#include "multibyte/mb_char.h"
#include "tables/unicode_pages.h"

using quarn::charset::as_bytes;

size_t qn_display_cells_mb(const CHARSET_INFO* cs, const char* begin, const char* end) {
  size_t cells = 0;
  const uint8_t* p = as_bytes(begin);
  const uint8_t* const stop = as_bytes(end);
  while (p < stop) {
    uint64_t code = 0;
    const int used = cs->charset_ops->decode_char(cs, &code, p, stop);
    // Stepping one byte, not used bytes, keeps the loop moving when used is zero or negative.
    if (used < 1 || code > 0xFFFF) {
      ++p;  // the width table covers the Basic Multilingual Plane only
      continue;
    }
    // A page value of 1 makes two cells.
    cells += 1 + qn_unicode_page_value(qn_display_width_pages, static_cast<uint32_t>(code));
    p += used;
  }
  return cells;
}
