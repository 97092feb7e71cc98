// Stepping over and matching the characters of a multibyte text, shared by the generic
// multibyte and the byte-order operations.
#ifndef CHARSET_MULTIBYTE_MB_CHAR_H_
#define CHARSET_MULTIBYTE_MB_CHAR_H_

#include <cstddef>
#include <cstdint>
#include <cstring>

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

// The characters of the byte-oriented LIKE matchers over multibyte texts (the Characters of
// records/wildcard_matcher.h): l(p) bytes, or one byte. Two characters match when they are as
// long and, as multibyte characters, hold the same bytes or, as single bytes, weigh the same
// (or are the same byte, without weights).
struct Multibyte_characters {
  const CHARSET_INFO* cs;
  const uint8_t* weights;

  [[nodiscard]] size_t length(const char* p, const char* end) const {
    return char_step(cs, p, end);
  }
  [[nodiscard]] bool equal(const char* text, size_t text_length, const char* pattern,
                           size_t pattern_length) const {
    if (text_length != pattern_length) return false;
    if (pattern_length > 1) return std::memcmp(text, pattern, pattern_length) == 0;
    const auto t = static_cast<uint8_t>(*text);
    const auto p = static_cast<uint8_t>(*pattern);
    return weights != nullptr ? weights[t] == weights[p] : t == p;
  }
};

}  // namespace quarn::charset

#endif  // CHARSET_MULTIBYTE_MB_CHAR_H_
