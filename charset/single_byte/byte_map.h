// Maps bytes through a 256-byte table (case maps, collation weights), eight per step.
#ifndef CHARSET_SINGLE_BYTE_BYTE_MAP_H_
#define CHARSET_SINGLE_BYTE_BYTE_MAP_H_

#include <cstddef>
#include <cstdint>

namespace quarn::charset {

// dst[i] = table[src[i]] for i < length; src and dst may be the same buffer.
inline void map_bytes(const uint8_t* table, const uint8_t* src, uint8_t* dst, size_t length) {
  size_t i = 0;
  for (; i + 8 <= length; i += 8) {
    dst[i] = table[src[i]];
    dst[i + 1] = table[src[i + 1]];
    dst[i + 2] = table[src[i + 2]];
    dst[i + 3] = table[src[i + 3]];
    dst[i + 4] = table[src[i + 4]];
    dst[i + 5] = table[src[i + 5]];
    dst[i + 6] = table[src[i + 6]];
    dst[i + 7] = table[src[i + 7]];
  }
  for (; i < length; ++i) dst[i] = table[src[i]];
}

}  // namespace quarn::charset

#endif  // CHARSET_SINGLE_BYTE_BYTE_MAP_H_
