// Sort keys of the simple collations and the padding that every single-byte and multibyte
// sort key shares.
#include <algorithm>

#include "qn_sort_key.h"
#include "single_byte/byte_map.h"
#include "single_byte/collation_8bit.h"

size_t qn_make_sort_key_8bit(const CHARSET_INFO* cs, uint8_t* dst, size_t dstlen, unsigned nchars,
                             const uint8_t* src, size_t srclen, unsigned flags) {
  const size_t count = std::min({static_cast<size_t>(nchars), dstlen, srclen});
  quarn::charset::map_bytes(cs->collation_map, src, dst, count);
  return qn_sort_key_pad(cs, dst, dst + count, dst + dstlen, nchars - count, flags);
}

size_t qn_sort_key_pad(const CHARSET_INFO* cs, uint8_t* key, uint8_t* pos, uint8_t* end,
                       size_t owed, unsigned flags) {
  if (pos < end && owed > 0) {
    const size_t length = std::min(owed * cs->min_char_bytes, static_cast<size_t>(end - pos));
    cs->charset_ops->fill(cs, reinterpret_cast<char*>(pos), length, cs->pad_char_code);
    pos += length;
  }
  if ((flags & qn_sort_key_pad_flag) != 0 && pos < end) {
    cs->charset_ops->fill(cs, reinterpret_cast<char*>(pos), static_cast<size_t>(end - pos),
                          cs->pad_char_code);
    pos = end;
  }
  return static_cast<size_t>(pos - key);
}

size_t qn_sort_key_length_simple(const CHARSET_INFO* cs, size_t length) {
  return length * (cs->sort_key_multiplier == 0 ? 1 : cs->sort_key_multiplier);
}

unsigned qn_strxfrm_flag_normalize(unsigned flags) { return flags & qn_sort_key_pad_flag; }
