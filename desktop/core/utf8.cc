/*
 * Checks the bytes in one forward pass, where the lead byte fixes the sequence length and the
 * range of the second byte.
 */
#include "desktop/core/utf8.h"

namespace craftdeck {

bool is_valid_utf8(std::string_view bytes) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const auto* end = p + bytes.size();
  while (p < end) {
    const unsigned char lead = *p;
    if (lead < 0x80) {
      ++p;
      continue;
    }
    int length = 0;
    unsigned char min_second = 0x80;
    unsigned char max_second = 0xbf;
    // 0xc0 and 0xc1 could start only overlong forms, so they are rejected below, like stray
    // continuation bytes.
    if (lead >= 0xc2 && lead <= 0xdf) {
      length = 2;
    } else if (lead >= 0xe0 && lead <= 0xef) {
      length = 3;
      if (lead == 0xe0) min_second = 0xa0;  // overlong
      if (lead == 0xed) max_second = 0x9f;  // surrogates
    } else if (lead >= 0xf0 && lead <= 0xf4) {
      length = 4;
      if (lead == 0xf0) min_second = 0x90;  // overlong
      if (lead == 0xf4) max_second = 0x8f;  // past U+10FFFF
    } else {
      return false;
    }
    // The length test comes first, so that p[1] is not read past the end. E0 80 80 fails because
    // 0x80 is below 0xa0.
    if (end - p < length || p[1] < min_second || p[1] > max_second) return false;
    for (int i = 2; i < length; ++i) {
      if (p[i] < 0x80 || p[i] > 0xbf) return false;
    }
    p += length;
  }
  return true;
}

}  // namespace craftdeck
