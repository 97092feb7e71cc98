// Stepping over the characters of a multibyte text, shared by the generic operations.
#ifndef CHARSET_MULTIBYTE_MB_CHAR_H_
#define CHARSET_MULTIBYTE_MB_CHAR_H_

#include <cstdint>

#include "qn_charset_info.h"

namespace quarn::charset {

// l(p): length of a valid multibyte character at p, 0 for a single byte, a bad sequence or p
// at end (and always 0 in a table without is_mb_char).
[[nodiscard]] inline unsigned mb_char_length(const CHARSET_INFO* cs, const char* p,
                                             const char* end) {
  const auto is_mb_char = cs->charset_ops->is_mb_char;
  return is_mb_char != nullptr ? is_mb_char(cs, p, end) : 0;
}

// Bytes to the next character: l(p), or 1 where l(p) is 0 (a bad byte is a character).
[[nodiscard]] inline unsigned char_step(const CHARSET_INFO* cs, const char* p, const char* end) {
  const unsigned length = mb_char_length(cs, p, end);
  return length != 0 ? length : 1;
}

[[nodiscard]] inline const uint8_t* as_bytes(const char* p) {
  return reinterpret_cast<const uint8_t*>(p);
}

}  // namespace quarn::charset

#endif  // CHARSET_MULTIBYTE_MB_CHAR_H_
