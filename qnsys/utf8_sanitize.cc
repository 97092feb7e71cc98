// Replacement of ill-formed UTF-8 in report texts.
#include "qnsys/utf8_sanitize.h"

namespace qnsys {
namespace {

bool is_continuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// Length of the well-formed sequence at p, or 0. The text's NUL stops every sequence, since
// it is no continuation byte.
int sequence_length(const unsigned char* p) {
  const unsigned char lead = p[0];
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) return is_continuation(p[1]) ? 2 : 0;
  if (lead >= 0xE0 && lead <= 0xEF) {
    // No overlong forms (E0 80-9F) and no surrogates (ED A0-BF).
    const unsigned char low = lead == 0xE0 ? 0xA0 : 0x80;
    const unsigned char high = lead == 0xED ? 0x9F : 0xBF;
    if (p[1] < low || p[1] > high) return 0;
    return is_continuation(p[2]) ? 3 : 0;
  }
  if (lead >= 0xF0 && lead <= 0xF4) {
    // No overlong forms (F0 80-8F) and nothing above U+10FFFF (F4 90-BF).
    const unsigned char low = lead == 0xF0 ? 0x90 : 0x80;
    const unsigned char high = lead == 0xF4 ? 0x8F : 0xBF;
    if (p[1] < low || p[1] > high) return 0;
    return is_continuation(p[2]) && is_continuation(p[3]) ? 4 : 0;
  }
  return 0;
}

}  // namespace

void replace_ill_formed_utf8(char* text) {
  auto* p = reinterpret_cast<unsigned char*>(text);
  while (*p != '\0') {
    const int length = sequence_length(p);
    if (length == 0) {
      *p++ = '?';
    } else {
      p += length;
    }
  }
}

}  // namespace qnsys
