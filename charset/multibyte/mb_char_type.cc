/*
 * Looks up a character's class by its code point; a zero or negative decode result is passed back
 * unchanged with class 0.
 */
#include "multibyte/mb_ops.h"

#include "tables/unicode_pages.h"

int qn_char_type_mb(const CHARSET_INFO* cs, int* char_class, const uint8_t* p, const uint8_t* end) {
  uint64_t code = 0;
  const int used = cs->charset_ops->decode_char(cs, &code, p, end);
  *char_class = used > 0 && code <= 0xFFFF
                    ? qn_unicode_page_value(qn_unicode_class_pages, static_cast<uint32_t>(code))
                    : 0;
  return used;
}
