// How far two UTF-8 texts share whole, valid characters. Such characters weigh alike in any
// collation without contractions, so its comparison may begin after them and give the very
// result it gives from the start.
#ifndef CHARSET_UNICODE_SHARED_PREFIX_H_
#define CHARSET_UNICODE_SHARED_PREFIX_H_

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "single_byte/collation_8bit.h"
#include "unicode/utf8_codec.h"

namespace quarn::charset {

// Length of the leading run of bytes below 0x80 in [text, text + length).
[[nodiscard]] inline size_t ascii_prefix(const uint8_t* text, size_t length) {
  size_t offset = 0;
  for (; offset + 8 <= length; offset += 8) {
    uint64_t word;
    std::memcpy(&word, text + offset, sizeof word);
    if ((word & 0x8080808080808080ULL) != 0) break;
  }
  while (offset < length && text[offset] < 0x80) ++offset;
  return offset;
}

// The shared bytes up to the first character that is invalid or does not end within them (a
// comparison must read that one itself).
template <utf8::Form form>
[[nodiscard]] size_t shared_characters_length(const uint8_t* a, const uint8_t* b, size_t length) {
  const size_t shared = qn_common_prefix_length(a, b, length);
  const uint8_t* const end = a + shared;
  const uint8_t* p = a;
  while (p < end) {
    uint64_t word;
    if (end - p >= 8 && (std::memcpy(&word, p, sizeof word), (word & 0x8080808080808080ULL) == 0)) {
      p += 8;
    } else if (*p < 0x80) {
      ++p;
    } else {
      uint32_t code = 0;
      const int used = utf8::decode<form>(&code, p, end);
      if (used <= 0) break;
      p += used;
    }
  }
  return static_cast<size_t>(p - a);
}

}  // namespace quarn::charset

#endif  // CHARSET_UNICODE_SHARED_PREFIX_H_
