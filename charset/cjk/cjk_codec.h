// Byte-level building blocks of the East-Asian multibyte charsets: decoding and encoding
// through the generated code tables (tables/cjk_code_tables.h), the well-formed prefix by the
// charsets' byte rules, and the shape of their charset operation tables.
//
// No decoder consumes an ASCII byte as part of an invalid sequence: a byte of 0x80 or more that
// does not start a character by the charset's is_mb_char rule is an invalid sequence of one
// byte (0), so a quote or backslash after a stray lead byte survives conversion. A well-formed
// sequence without a character answers -n. Everything here is stateless.
#ifndef CHARSET_CJK_CJK_CODEC_H_
#define CHARSET_CJK_CJK_CODEC_H_

#include <cstddef>
#include <cstdint>

#include "multibyte/mb_ops.h"
#include "number_slots/number_slots_ascii.h"
#include "qn_charset_info.h"
#include "single_byte/charset_8bit.h"
#include "tables/cjk_code_tables.h"

namespace quarn::charset {

using Is_mb_char_fn = unsigned (*)(const CHARSET_INFO*, const char*, const char*);
using Mbcharlen_fn = unsigned (*)(const CHARSET_INFO*, unsigned);

[[nodiscard]] inline const char* as_chars(const uint8_t* p) {
  return reinterpret_cast<const char*>(p);
}

// The length bytes at p read as one big-endian number: a character's code.
[[nodiscard]] inline uint32_t code_of(const uint8_t* p, unsigned length) {
  uint32_t code = 0;
  for (unsigned i = 0; i < length; ++i) code = code << 8 | p[i];
  return code;
}

// A charset of single bytes below 0x80 and pairs of a lead and a trail byte, the pairs looked
// up in one decode table.
struct Double_byte_codec {
  const QN_CJK_CODE_TABLES& tables;
  Is_mb_char_fn is_mb_char;
  Mbcharlen_fn mbcharlen;
  // Shift-JIS: the single bytes A1-DF are the half-width katakana.
  bool single_byte_katakana;
  // What encode answers when fewer than two bytes of room remain.
  int short_of_room;
};

[[nodiscard]] inline bool is_single_byte_katakana(uint8_t byte) {
  return byte >= kHalfwidthKatakanaFirstByte && byte <= kHalfwidthKatakanaLastByte;
}

inline int decode_double_byte(const Double_byte_codec& codec, const CHARSET_INFO* cs,
                              uint64_t* code, const uint8_t* p, const uint8_t* end) {
  if (p >= end) return QN_CS_NO_BYTES_LEFT;
  if (p[0] < 0x80) {
    *code = p[0];
    return 1;
  }
  if (codec.single_byte_katakana && is_single_byte_katakana(p[0])) {
    *code = kHalfwidthKatakanaFirst + (p[0] - kHalfwidthKatakanaFirstByte);
    return 1;
  }
  if (codec.mbcharlen(cs, p[0]) != 2) return QN_CS_ILLEGAL_SEQUENCE;
  if (end - p < 2) return QN_CS_TOO_SMALL(2);
  if (codec.is_mb_char(cs, as_chars(p), as_chars(end)) != 2) return QN_CS_ILLEGAL_SEQUENCE;
  const uint16_t point = cjk_decode(codec.tables.decode, p[0], p[1]);
  *code = point;
  return point != 0 ? 2 : QN_CS_UNMAPPED(2);
}

// Writes a code of one byte (below 0x100) or two (high byte first).
inline int put_double_byte_code(const Double_byte_codec& codec, uint16_t code, uint8_t* p,
                                uint8_t* end) {
  if (code < 0x100) {
    *p = static_cast<uint8_t>(code);
    return 1;
  }
  if (end - p < 2) return codec.short_of_room;
  p[0] = static_cast<uint8_t>(code >> 8);
  p[1] = static_cast<uint8_t>(code & 0xFF);
  return 2;
}

inline int encode_double_byte(const Double_byte_codec& codec, uint64_t code_point, uint8_t* p,
                              uint8_t* end) {
  if (p >= end) return QN_CS_NO_BYTES_LEFT;
  if (code_point < 0x80) {
    *p = static_cast<uint8_t>(code_point);
    return 1;
  }
  const uint16_t code = cjk_encode(codec.tables.encode, code_point);
  if (code == 0) return QN_CS_ILLEGAL_SEQUENCE;
  return put_double_byte_code(codec, code, p, end);
}

// Bytes of at most n characters: single bytes below 0x80 (and the others that single_byte
// accepts) and the multibyte characters of is_mb_char. *error is 1 when a byte that starts no
// character (a lead byte cut at the end among them) stopped it.
inline size_t well_formed_by_byte_rules(const CHARSET_INFO* cs, Is_mb_char_fn is_mb_char,
                                        bool (*single_byte)(uint8_t), const char* begin,
                                        const char* end, size_t n, int* error) {
  *error = 0;
  const char* p = begin;
  for (; n != 0 && p < end; --n) {
    const auto byte = static_cast<uint8_t>(*p);
    if (byte < 0x80 || (single_byte != nullptr && single_byte(byte))) {
      ++p;
      continue;
    }
    const unsigned length = is_mb_char(cs, p, end);
    if (length == 0) {
      *error = 1;
      break;
    }
    p += length;
  }
  return static_cast<size_t>(p - begin);
}

// The charset operation table of an East-Asian charset: its own recognisers, well-formed
// check, display cells, conversions and case mapping; the generic multibyte counting, classes
// and NUL-terminated case mapping; the ASCII number slots.
struct Cjk_charset_slots {
  decltype(QN_CHARSET_OPS::is_mb_char) is_mb_char;
  decltype(QN_CHARSET_OPS::mbcharlen) mbcharlen;
  decltype(QN_CHARSET_OPS::well_formed_length) well_formed_length;
  decltype(QN_CHARSET_OPS::display_cells) display_cells;
  decltype(QN_CHARSET_OPS::decode_char) decode_char;
  decltype(QN_CHARSET_OPS::encode_char) encode_char;
  decltype(QN_CHARSET_OPS::upcase) upcase;
  decltype(QN_CHARSET_OPS::downcase) downcase;
};

constexpr QN_CHARSET_OPS cjk_charset_ops(const Cjk_charset_slots& slots) {
  QN_CHARSET_OPS ops{};
  ops.init = nullptr;
  ops.is_mb_char = slots.is_mb_char;
  ops.mbcharlen = slots.mbcharlen;
  ops.char_count = &qn_char_count_mb;
  ops.char_offset = &qn_char_offset_mb;
  ops.well_formed_length = slots.well_formed_length;
  ops.length_without_trailing_spaces = &qn_length_without_trailing_spaces_8bit;
  ops.display_cells = slots.display_cells;
  ops.decode_char = slots.decode_char;
  ops.encode_char = slots.encode_char;
  ops.char_type = &qn_char_type_mb;
  ops.upcase_cstr = &qn_upcase_cstr_mb;
  ops.downcase_cstr = &qn_downcase_cstr_mb;
  ops.upcase = slots.upcase;
  ops.downcase = slots.downcase;
  return with_ascii_number_slots(ops);
}

}  // namespace quarn::charset

#endif  // CHARSET_CJK_CJK_CODEC_H_
