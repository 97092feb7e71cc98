// Sort keys of the simple collations and the padding that every single-byte and multibyte
// sort key shares.
#include <algorithm>
#include <cstring>

#include "qn_sort_key.h"
#include "single_byte/byte_map.h"
#include "single_byte/collation_8bit.h"

namespace {

// Fills min(owed, room) bytes after pos, and with qn_sort_key_pad_flag the rest of the buffer;
// returns the key's length.
template <typename Fill>
size_t pad_sort_key(uint8_t* key, uint8_t* pos, uint8_t* end, size_t owed_bytes, unsigned flags,
                    Fill fill) {
  // With 10 bytes of room, 3 weights written and 4 bytes owed, this step brings the length to 7;
  // the flag below then brings it to 10.
  if (pos < end && owed_bytes > 0) {
    const size_t length = std::min(owed_bytes, static_cast<size_t>(end - pos));
    fill(pos, length);
    pos += length;
  }
  if ((flags & qn_sort_key_pad_flag) != 0 && pos < end) {
    fill(pos, static_cast<size_t>(end - pos));
    pos = end;
  }
  return static_cast<size_t>(pos - key);
}

}  // namespace

size_t qn_make_sort_key_8bit(const CHARSET_INFO* cs, uint8_t* dst, size_t dstlen, unsigned nchars,
                             const uint8_t* src, size_t srclen, unsigned flags) {
  // As count never exceeds nchars, the owed number nchars - count below cannot wrap.
  const size_t count = std::min({static_cast<size_t>(nchars), dstlen, srclen});
  quarn::charset::map_bytes(cs->collation_map, src, dst, count);
  // pad_char_code is used as an index into the map here, so it must be below 256.
  const uint8_t pad_weight = cs->collation_map[cs->pad_char_code];
  return pad_sort_key(
      dst, dst + count, dst + dstlen, nchars - count, flags,
      [pad_weight](uint8_t* from, size_t length) { std::memset(from, pad_weight, length); });
}

size_t qn_sort_key_pad(const CHARSET_INFO* cs, uint8_t* key, uint8_t* pos, uint8_t* end,
                       size_t owed, unsigned flags) {
  // Callers owe characters, while the helper counts bytes: 3 owed at min_char_bytes 2 make 6. The
  // fill slot writes the pad character itself, not its weight.
  return pad_sort_key(
      key, pos, end, owed * cs->min_char_bytes, flags, [cs](uint8_t* from, size_t length) {
        cs->charset_ops->fill(cs, reinterpret_cast<char*>(from), length, cs->pad_char_code);
      });
}

size_t qn_sort_key_length_simple(const CHARSET_INFO* cs, size_t length) {
  return length * (cs->sort_key_multiplier == 0 ? 1 : cs->sort_key_multiplier);
}

// Every bit but the padding flag is dropped, so flags that differ only in other bits become equal.
unsigned qn_strxfrm_flag_normalize(unsigned flags) { return flags & qn_sort_key_pad_flag; }
