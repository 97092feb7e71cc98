/*
 * Completes a partly written sort key in two steps, first for the weights still owed and then, if
 * the flag asks for it, up to the end of the room.
 */
#include "sorting/sort_key_pad.h"

#include <algorithm>

size_t qn_sort_key_pad(const CHARSET_INFO* cs, uint8_t* key, uint8_t* pos, uint8_t* key_end,
                       unsigned weights_owed, unsigned flags) {
  auto fill = [cs](uint8_t* from, size_t length) {
    cs->charset_ops->fill(cs, reinterpret_cast<char*>(from), length, cs->pad_char_code);
  };
  if (weights_owed != 0 && pos < key_end) {
    // The cast comes before the multiplication so that the product is computed in size_t.
    const size_t wanted = static_cast<size_t>(weights_owed) * cs->min_char_bytes;
    const size_t length = std::min(wanted, static_cast<size_t>(key_end - pos));
    fill(pos, length);
    pos += length;
  }
  if ((flags & qn_sort_key_pad_flag) != 0 && pos < key_end) {
    fill(pos, static_cast<size_t>(key_end - pos));
    pos = key_end;
  }
  return static_cast<size_t>(pos - key);
}
