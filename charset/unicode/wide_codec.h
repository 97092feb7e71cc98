// The code units of utf16 (big-endian), utf16le, utf32 (big-endian) and ucs2 (big-endian), inline
// for the operations that walk texts without calling through the operation table.
//
// Results as for every decode_char and encode_char: bytes used or written, 0 for an invalid
// sequence or an unrepresentable code point, -101 with no byte at all, -(100 + n) when the
// character needs n bytes and fewer remain.
#ifndef CHARSET_UNICODE_WIDE_CODEC_H_
#define CHARSET_UNICODE_WIDE_CODEC_H_

#include <cstddef>
#include <cstdint>

#include "qn_charset_info.h"

namespace quarn::charset::wide {

enum class Form { utf16, utf16le, utf32, ucs2 };

[[nodiscard]] inline constexpr bool is_surrogate(uint64_t code) {
  return code >= 0xD800 && code <= 0xDFFF;
}

// A 2-byte unit in the form's byte order.
template <Form form>
[[nodiscard]] inline uint32_t unit16(const uint8_t* p) {
  return form == Form::utf16le ? (p[1] << 8 | p[0]) : (p[0] << 8 | p[1]);
}

template <Form form>
inline void put_unit16(uint8_t* p, uint32_t unit) {
  const auto high = static_cast<uint8_t>(unit >> 8);
  const auto low = static_cast<uint8_t>(unit);
  p[0] = form == Form::utf16le ? low : high;
  p[1] = form == Form::utf16le ? high : low;
}

[[nodiscard]] inline uint32_t unit32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3];
}

inline void put_unit32(uint8_t* p, uint32_t unit) {
  p[0] = static_cast<uint8_t>(unit >> 24);
  p[1] = static_cast<uint8_t>(unit >> 16);
  p[2] = static_cast<uint8_t>(unit >> 8);
  p[3] = static_cast<uint8_t>(unit);
}

// The bytes of one character of the form.
template <Form form>
inline constexpr int kUnitBytes = form == Form::utf32 ? 4 : 2;

template <Form form>
[[nodiscard]] inline int decode(uint32_t* code, const uint8_t* p, const uint8_t* end) {
  const ptrdiff_t left = end - p;
  if (left <= 0) return QN_CS_NO_BYTES_LEFT;
  if constexpr (form == Form::utf32) {
    if (left < 4) return QN_CS_TOO_SMALL(4);
    const uint32_t value = unit32(p);
    if (value > 0x10FFFF || is_surrogate(value)) return 0;
    *code = value;
    return 4;
  } else {
    if (left < 2) return QN_CS_TOO_SMALL(2);
    const uint32_t first = unit16<form>(p);
    if (form == Form::ucs2 || !is_surrogate(first)) {
      *code = first;
      return 2;
    }
    if (first >= 0xDC00) return 0;  // a low surrogate first
    if (left < 4) return QN_CS_TOO_SMALL(4);
    const uint32_t second = unit16<form>(p + 2);
    if (second < 0xDC00 || second > 0xDFFF) return 0;
    *code = ((first & 0x3FF) << 10 | (second & 0x3FF)) + 0x10000;
    return 4;
  }
}

template <Form form>
[[nodiscard]] inline int encode(uint64_t code, uint8_t* p, uint8_t* end) {
  const ptrdiff_t room = end - p;
  if (room <= 0) return QN_CS_NO_BYTES_LEFT;
  if constexpr (form == Form::utf32) {
    if (code > 0x10FFFF || is_surrogate(code)) return 0;
    if (room < 4) return QN_CS_TOO_SMALL(4);
    put_unit32(p, static_cast<uint32_t>(code));
    return 4;
  } else {
    if (code <= 0xFFFF) {
      if (room < 2) return QN_CS_TOO_SMALL(2);
      if (form != Form::ucs2 && is_surrogate(code)) return 0;
      put_unit16<form>(p, static_cast<uint32_t>(code));
      return 2;
    }
    if (form == Form::ucs2 || code > 0x10FFFF) return 0;
    if (room < 4) return QN_CS_TOO_SMALL(4);
    const auto offset = static_cast<uint32_t>(code - 0x10000);
    put_unit16<form>(p, 0xD800 | offset >> 10);
    put_unit16<form>(p + 2, 0xDC00 | (offset & 0x3FF));
    return 4;
  }
}

}  // namespace quarn::charset::wide

#endif  // CHARSET_UNICODE_WIDE_CODEC_H_
