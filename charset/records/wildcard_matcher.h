// The recursive LIKE matcher that the wildcmp slots share; a slot supplies how a character is
// stepped over and how two characters compare.
//
// A Characters type provides
//   size_t length(const char* p, const char* end) const;   // bytes of the character at p
//                                                           // (p < end; at least 1)
//   bool equal(const char* text, size_t text_length,
//              const char* pattern, size_t pattern_length) const;
// The escape, one and many characters are single bytes, compared with the pattern's bytes
// (either as signed or as unsigned char).
//
// Result: 0 match, 1 no match, -1 no match at this or any later start of the text (the text
// ran out, or the recursion was refused: see records/wildcard_depth.h).
#ifndef CHARSET_RECORDS_WILDCARD_MATCHER_H_
#define CHARSET_RECORDS_WILDCARD_MATCHER_H_

#include <cstddef>

#include "records/wildcard_depth.h"

namespace quarn::charset {

[[nodiscard]] inline bool is_pattern_byte(char c, int value) {
  return static_cast<signed char>(c) == value || static_cast<unsigned char>(c) == value;
}

template <typename Characters>
int wildcard_match(const Characters& chars, const char* text, const char* text_end,
                   const char* pattern, const char* pattern_end, int escape, int one, int many,
                   int depth) {
  if (wildcard_depth_refused(depth)) return -1;
  int result = -1;  // becomes 1 once a literal has matched
  while (pattern != pattern_end) {
    while (!is_pattern_byte(*pattern, many) && !is_pattern_byte(*pattern, one)) {
      if (is_pattern_byte(*pattern, escape) && pattern + 1 != pattern_end) ++pattern;
      if (text == text_end) return 1;
      const size_t text_length = chars.length(text, text_end);
      const size_t pattern_length = chars.length(pattern, pattern_end);
      if (!chars.equal(text, text_length, pattern, pattern_length)) return 1;
      text += text_length;
      pattern += pattern_length;
      if (pattern == pattern_end) return text != text_end ? 1 : 0;
      result = 1;
    }
    if (is_pattern_byte(*pattern, one)) {
      do {
        if (text == text_end) return result;
        text += chars.length(text, text_end);
      } while (++pattern != pattern_end && is_pattern_byte(*pattern, one));
      if (pattern == pattern_end) break;
    }
    if (is_pattern_byte(*pattern, many)) {
      // Every many and one wildcard that follows; each one takes a character.
      for (++pattern; pattern != pattern_end; ++pattern) {
        if (is_pattern_byte(*pattern, many)) continue;
        if (!is_pattern_byte(*pattern, one)) break;
        if (text == text_end) return -1;
        text += chars.length(text, text_end);
      }
      if (pattern == pattern_end) return 0;
      if (text == text_end) return -1;
      if (is_pattern_byte(*pattern, escape) && pattern + 1 != pattern_end) ++pattern;
      const char* const wanted = pattern;
      const size_t wanted_length = chars.length(pattern, pattern_end);
      pattern += wanted_length;
      // Try the rest of the pattern after each text character equal to the wanted one.
      do {
        size_t length = 0;
        while (text != text_end &&
               !chars.equal(text, length = chars.length(text, text_end), wanted, wanted_length)) {
          text += length;
        }
        if (text == text_end) return -1;
        text += length;
        const int rest = wildcard_match(chars, text, text_end, pattern, pattern_end, escape, one,
                                        many, depth + 1);
        if (rest <= 0) return rest;
      } while (text != text_end);
      return -1;
    }
  }
  return text != text_end ? 1 : 0;
}

}  // namespace quarn::charset

#endif  // CHARSET_RECORDS_WILDCARD_MATCHER_H_
