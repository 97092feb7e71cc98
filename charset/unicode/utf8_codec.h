// The UTF-8 rules of utf8mb3 (up to U+FFFF) and utf8mb4 (up to U+10FFFF), inline for the
// operations that walk texts without calling through the operation table.
//
// A decoder answers the byte length of a valid character, 0 for an invalid sequence, and, when
// the text ends inside a character whose bytes so far could all continue it, -(100 + n) for a
// character of n bytes (-101 for no byte at all). A byte after the lead that is no
// continuation byte makes the sequence invalid even when the text is cut after it, so that a
// caller never drops a byte that may start the next character.
#ifndef CHARSET_UNICODE_UTF8_CODEC_H_
#define CHARSET_UNICODE_UTF8_CODEC_H_

#include <cstddef>
#include <cstdint>

#include "qn_charset_info.h"

namespace quarn::charset::utf8 {

enum class Form { mb3, mb4 };

[[nodiscard]] inline constexpr bool is_continuation(uint8_t b) { return (b & 0xC0) == 0x80; }

// The length that a lead byte announces, 0 for a byte that starts no character.
template <Form form>
[[nodiscard]] inline constexpr int lead_length(uint8_t b) {
  if (b < 0x80) return 1;
  if (b < 0xC2) return 0;
  if (b < 0xE0) return 2;
  if (b < 0xF0) return 3;
  if (form == Form::mb4 && b < 0xF8) return 4;
  return 0;
}

// Decodes the character at p. With bounded false, end is not read: the text is NUL-terminated,
// and the bytes after the lead are tested one by one, so a NUL stops the sequence.
template <Form form, bool bounded = true>
[[nodiscard]] inline int decode(uint32_t* code, const uint8_t* p, const uint8_t* end) {
  if (bounded && p >= end) return QN_CS_NO_BYTES_LEFT;
  const uint8_t lead = p[0];
  if (lead < 0x80) {
    *code = lead;
    return 1;
  }
  if (form == Form::mb4 && lead >= 0xF8) return 0;
  const int length = lead_length<form>(lead);
  if (length == 0) return 0;
  const ptrdiff_t present = bounded && end - p < length ? end - p : length;
  for (ptrdiff_t i = 1; i < present; ++i) {
    if (!is_continuation(p[i])) return 0;
  }
  if (present < length) return QN_CS_TOO_SMALL(length);
  switch (length) {
    case 2:
      *code = (lead & 0x1Fu) << 6 | (p[1] & 0x3Fu);
      return 2;
    case 3: {
      const uint32_t c = (lead & 0x0Fu) << 12 | (p[1] & 0x3Fu) << 6 | (p[2] & 0x3Fu);
      if (c < 0x800 || (c >= 0xD800 && c <= 0xDFFF)) return 0;
      *code = c;
      return 3;
    }
    default: {
      const uint32_t c =
          (lead & 0x07u) << 18 | (p[1] & 0x3Fu) << 12 | (p[2] & 0x3Fu) << 6 | (p[3] & 0x3Fu);
      if (c < 0x10000 || c > 0x10FFFF) return 0;
      *code = c;
      return 4;
    }
  }
}

// The largest code point that the case conversions may write (the limits of the encoding
// form, not of valid characters).
template <Form form>
inline constexpr uint64_t kEncodingLimit = form == Form::mb3 ? 0xFFFF : 0x1FFFFF;

// The bytes of a code point up to the form's encoding limit; 0 above it, -101 with no room,
// -(100 + n) with less room than its n bytes.
template <Form form>
[[nodiscard]] inline int encode_unchecked(uint64_t code, uint8_t* p, uint8_t* end) {
  if (p >= end) return QN_CS_NO_BYTES_LEFT;
  const int length = code < 0x80                    ? 1
                     : code < 0x800                 ? 2
                     : code <= 0xFFFF               ? 3
                     : code <= kEncodingLimit<form> ? 4
                                                    : 0;
  if (length == 0) return 0;
  if (end - p < length) return QN_CS_TOO_SMALL(length);
  switch (length) {
    case 1:
      p[0] = static_cast<uint8_t>(code);
      break;
    case 2:
      p[0] = static_cast<uint8_t>(0xC0 | code >> 6);
      p[1] = static_cast<uint8_t>(0x80 | (code & 0x3F));
      break;
    case 3:
      p[0] = static_cast<uint8_t>(0xE0 | code >> 12);
      p[1] = static_cast<uint8_t>(0x80 | (code >> 6 & 0x3F));
      p[2] = static_cast<uint8_t>(0x80 | (code & 0x3F));
      break;
    default:
      p[0] = static_cast<uint8_t>(0xF0 | code >> 18);
      p[1] = static_cast<uint8_t>(0x80 | (code >> 12 & 0x3F));
      p[2] = static_cast<uint8_t>(0x80 | (code >> 6 & 0x3F));
      p[3] = static_cast<uint8_t>(0x80 | (code & 0x3F));
      break;
  }
  return length;
}

// As encode_unchecked, but only what the form's decoder reads back: never a surrogate, and
// for utf8mb4 nothing above U+10FFFF.
template <Form form>
[[nodiscard]] inline int encode(uint64_t code, uint8_t* p, uint8_t* end) {
  if (p >= end) return QN_CS_NO_BYTES_LEFT;
  if ((code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF) return 0;
  return encode_unchecked<form>(code, p, end);
}

}  // namespace quarn::charset::utf8

#endif  // CHARSET_UNICODE_UTF8_CODEC_H_
