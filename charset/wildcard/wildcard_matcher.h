// The recursive LIKE matcher shared by the byte-oriented wildcmp slots.
//
// The slots differ only in how a character is recognised and how two single bytes compare,
// which the Characters policy supplies:
//   unsigned length(const char* p, const char* end) const
//       length of a multibyte character at p (2 or more), or 0 for a single byte;
//   bool same_byte(uint8_t pattern_byte, uint8_t text_byte) const
//       whether two single bytes match.
// A multibyte pattern character matches the same bytes in the text. Escape, one and many are
// compared as raw bytes with the pattern.
//
// Results: 0 match, 1 no match, -1 no match and no later start of the text can match (also
// when the recursion depth is refused).
#ifndef CHARSET_WILDCARD_WILDCARD_MATCHER_H_
#define CHARSET_WILDCARD_WILDCARD_MATCHER_H_

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "wildcard/wildcard_depth.h"

namespace quarn::charset {

struct Wildcards {
  uint8_t escape;
  uint8_t one;
  uint8_t many;
};

template <typename Characters>
class Wildcard_matcher {
 public:
  Wildcard_matcher(const Characters& characters, const char* text_end, const char* pattern_end,
                   Wildcards wildcards)
      : chars_(characters), text_end_(text_end), pattern_end_(pattern_end), w_(wildcards) {}

  [[nodiscard]] int match(const char* text, const char* pattern, int depth) const {
    if (wildcard_depth_refused(depth)) return -1;
    int result = -1;  // until a literal matched, running out of text means no later start can
    while (pattern != pattern_end_) {
      while (!is(pattern, w_.many) && !is(pattern, w_.one)) {
        if (is(pattern, w_.escape) && pattern + 1 != pattern_end_) ++pattern;
        if (!match_literal(text, pattern)) return 1;
        if (pattern == pattern_end_) return text != text_end_ ? 1 : 0;
        result = 1;
      }
      if (is(pattern, w_.one)) {
        do {
          if (text == text_end_) return result;
          text += step(text);
          ++pattern;
        } while (pattern != pattern_end_ && is(pattern, w_.one));
        if (pattern == pattern_end_) break;
      }
      if (is(pattern, w_.many)) return match_many(text, pattern + 1, depth);
    }
    return text != text_end_ ? 1 : 0;
  }

 private:
  [[nodiscard]] static bool is(const char* p, uint8_t wildcard) {
    return static_cast<uint8_t>(*p) == wildcard;
  }

  [[nodiscard]] unsigned step(const char* text) const {
    const unsigned length = chars_.length(text, text_end_);
    return length != 0 ? length : 1;
  }

  [[nodiscard]] bool same_bytes(const char* text, const char* bytes, size_t length) const {
    return static_cast<size_t>(text_end_ - text) >= length && std::memcmp(text, bytes, length) == 0;
  }

  // Matches the pattern character at pattern against the text and steps both past it.
  [[nodiscard]] bool match_literal(const char*& text, const char*& pattern) const {
    if (const unsigned length = chars_.length(pattern, pattern_end_); length != 0) {
      if (!same_bytes(text, pattern, length)) return false;
      text += length;
      pattern += length;
      return true;
    }
    if (text == text_end_ ||
        !chars_.same_byte(static_cast<uint8_t>(*pattern), static_cast<uint8_t>(*text))) {
      return false;
    }
    ++text;
    ++pattern;
    return true;
  }

  // pattern is just past a many-wildcard.
  [[nodiscard]] int match_many(const char* text, const char* pattern, int depth) const {
    for (; pattern != pattern_end_; ++pattern) {
      if (is(pattern, w_.many)) continue;
      if (!is(pattern, w_.one)) break;
      if (text == text_end_) return -1;
      text += step(text);
    }
    if (pattern == pattern_end_) return 0;
    if (text == text_end_) return -1;
    if (is(pattern, w_.escape) && pattern + 1 != pattern_end_) ++pattern;
    // The character that must follow the wildcard: search every place where it occurs.
    const char* const wanted = pattern;
    const unsigned wanted_length = chars_.length(pattern, pattern_end_);
    pattern += wanted_length != 0 ? wanted_length : 1;
    do {
      for (;;) {
        if (text == text_end_) return -1;
        if (wanted_length != 0) {
          if (same_bytes(text, wanted, wanted_length)) {
            text += wanted_length;
            break;
          }
        } else if (chars_.length(text, text_end_) == 0 &&
                   chars_.same_byte(static_cast<uint8_t>(*wanted), static_cast<uint8_t>(*text))) {
          ++text;
          break;
        }
        text += step(text);
      }
      const int rest = match(text, pattern, depth + 1);
      if (rest <= 0) return rest;
    } while (text != text_end_);
    return -1;
  }

  const Characters& chars_;
  const char* const text_end_;
  const char* const pattern_end_;
  const Wildcards w_;
};

// Runs the matcher from the top level.
template <typename Characters>
[[nodiscard]] int match_wildcards(const Characters& characters, const char* text,
                                  const char* text_end, const char* pattern,
                                  const char* pattern_end, int escape, int one, int many) {
  const Wildcards wildcards{static_cast<uint8_t>(escape), static_cast<uint8_t>(one),
                            static_cast<uint8_t>(many)};
  return Wildcard_matcher<Characters>(characters, text_end, pattern_end, wildcards)
      .match(text, pattern, 1);
}

}  // namespace quarn::charset

#endif  // CHARSET_WILDCARD_WILDCARD_MATCHER_H_
