/*
 * Builds the key in one pass over the source, spending one weight per character whatever its byte
 * length, then hands the unspent weights to qn_sort_key_pad.
 */
#include <algorithm>
#include <cstring>

#include "multibyte/mb_char.h"
#include "multibyte/mb_ops.h"
#include "single_byte/collation_8bit.h"

using quarn::charset::mb_char_length;

size_t qn_make_sort_key_mb(const CHARSET_INFO* cs, uint8_t* dst, size_t dstlen, unsigned nweights,
                           const uint8_t* src, size_t srclen, unsigned flags) {
  const uint8_t* map = cs->collation_map;
  const uint8_t* s = src;
  const uint8_t* const src_end = src + srclen;
  uint8_t* d = dst;
  uint8_t* const dst_end = dst + dstlen;
  auto length_at = [cs, src_end](const uint8_t* p) {
    return mb_char_length(cs, reinterpret_cast<const char*>(p),
                          reinterpret_cast<const char*>(src_end));
  };
  auto weigh = [map](uint8_t byte) { return map != nullptr ? map[byte] : byte; };

  // Each character takes at least one source byte, so srclen <= nweights keeps the count from
  // wrapping below zero, and neither limit needs testing in the loop.
  if (srclen <= dstlen && srclen <= nweights) {
    // The whole source fits: no character can be cut.
    for (; s < src_end; --nweights) {
      if (*s < 0x80) {
        *d++ = weigh(*s++);
        continue;
      }
      const unsigned length = std::max(length_at(s), 1u);
      std::memmove(d, s, length);  // the key may be the source itself
      d += length;
      s += length;
    }
  } else {
    for (; s < src_end && nweights != 0 && d < dst_end; --nweights) {
      const unsigned length = *s < 0x80 ? 0 : length_at(s);
      if (length == 0) {
        *d++ = weigh(*s++);
        continue;
      }
      // A character may be cut at the end of the key: with length 3 and one byte left, one byte is
      // copied and d reaches dst_end, ending the loop.
      const size_t copied = std::min<size_t>(length, static_cast<size_t>(dst_end - d));
      std::memmove(d, s, copied);
      d += copied;
      s += copied;
    }
  }
  return qn_sort_key_pad(cs, dst, d, dst_end, nweights, flags);
}
