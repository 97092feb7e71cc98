// The charset operations of sjis, cp932, ujis and eucjpms, and their four tables.
#include "catalogue/char_length.h"
#include "catalogue/charset_ops_tables.h"
#include "cjk/cjk_codec.h"
#include "cjk/japanese_ops.h"

namespace {

using quarn::charset::cjk_decode;
using quarn::charset::cjk_encode;
using quarn::charset::Double_byte_codec;
using quarn::charset::is_single_byte_katakana;
using quarn::charset::kHalfwidthKatakanaFirst;
using quarn::charset::kHalfwidthKatakanaFirstByte;

constexpr int kShortOfRoom = QN_CS_TOO_SMALL(2);
constexpr uint8_t kSingleShift2 = 0x8E;  // EUC: a half-width katakana follows
constexpr uint8_t kSingleShift3 = 0x8F;  // EUC: a JIS X 0212 pair follows

// The two Shift JIS codecs differ in their code tables and byte-rule functions; the remaining
// settings are the same, so the shared double-byte routines serve both.
const Double_byte_codec kSjis{qn_cjk_tables_sjis, &qn_is_mb_char_sjis, &qn_mbcharlen_sjis, true,
                              kShortOfRoom};
const Double_byte_codec kCp932{qn_cjk_tables_cp932, &qn_is_mb_char_cp932, &qn_mbcharlen_cp932, true,
                               kShortOfRoom};

// The range holds 94 values and excludes both single shifts, 0x8E and 0x8F, so a lead byte belongs
// to exactly one of the EUC forms.
bool is_euc_byte(uint8_t b) { return b >= 0xA1 && b <= 0xFE; }

// Counts by lead byte alone and does not validate the trail. The bytes 41 B1 82 A0 take 1 + 1 + 2
// = 4 cells.
size_t display_cells_shift_jis(const char* begin, const char* end) {
  size_t cells = 0;
  for (const char* p = begin; p < end;) {
    const auto byte = static_cast<uint8_t>(*p);
    if (byte < 0x80 || is_single_byte_katakana(byte)) {
      ++cells;
      ++p;
    } else {
      cells += 2;
      // A lead byte at the very end still counts two cells, but the step is cut to what is left so
      // that p does not run past end.
      p += end - p >= 2 ? 2 : end - p;
    }
  }
  return cells;
}

// Here cells and bytes differ by form: 8E B1 is one cell in two bytes, 8F B0 A1 two cells in
// three. With 41 in front and A4 A2 behind, those eight bytes take 1 + 1 + 2 + 2 = 6 cells.
size_t display_cells_euc_jp(const char* begin, const char* end) {
  size_t cells = 0;
  for (const char* p = begin; p < end;) {
    const auto byte = static_cast<uint8_t>(*p);
    ptrdiff_t length = 1;
    if (byte < 0x80) {
      ++cells;
    } else if (byte == kSingleShift2) {
      ++cells;
      length = 2;
    } else {
      cells += 2;
      length = byte == kSingleShift3 ? 3 : 2;
    }
    // A character cut off by end keeps its full cell count, while the step is limited to the bytes
    // that remain.
    p += end - p >= length ? length : end - p;
  }
  return cells;
}

// The lead byte picks one of four forms: ASCII, a pair, 0x8E with a katakana byte, or 0x8F with a
// pair. A positive result is the number of bytes used, 0 means malformed, and a negative one means
// cut short or without a character.
int decode_euc_jp(const QN_CJK_CODE_TABLES& tables, uint64_t* code, const uint8_t* p,
                  const uint8_t* end) {
  if (p >= end) return QN_CS_NO_BYTES_LEFT;
  const ptrdiff_t left = end - p;
  const uint8_t lead = p[0];
  if (lead < 0x80) {
    *code = lead;
    return 1;
  }
  if (is_euc_byte(lead)) {
    if (left < 2) return QN_CS_TOO_SMALL(2);
    if (!is_euc_byte(p[1])) return QN_CS_ILLEGAL_SEQUENCE;
    *code = cjk_decode(tables.decode, lead, p[1]);
    // A well-formed pair missing from the table stores 0 in *code and returns a result of its own,
    // so a caller can tell it from malformed bytes and knows its length.
    return *code != 0 ? 2 : QN_CS_UNMAPPED(2);
  }
  if (lead == kSingleShift2) {
    if (left < 2) return QN_CS_TOO_SMALL(2);
    // Half-width katakana need no table, as both ranges run in the same order: 8E B1 gives U+FF71.
    if (!is_single_byte_katakana(p[1])) return QN_CS_ILLEGAL_SEQUENCE;
    *code = kHalfwidthKatakanaFirst + (p[1] - kHalfwidthKatakanaFirstByte);
    return 2;
  }
  if (lead == kSingleShift3) {
    // The bytes that are there must fit, so that a cut code never swallows what follows.
    if ((left >= 2 && !is_euc_byte(p[1])) || (left >= 3 && !is_euc_byte(p[2]))) {
      return QN_CS_ILLEGAL_SEQUENCE;
    }
    // 8F alone and 8F B0 both end here as incomplete. 8F 41 does not, because its second byte was
    // refused above although the third is missing too.
    if (left < 3) return QN_CS_TOO_SMALL(3);
    *code = cjk_decode(tables.decode_8f, p[1], p[2]);
    return *code != 0 ? 3 : QN_CS_UNMAPPED(3);
  }
  // What remains are the leads 0x80 to 0x8D, 0x90 to 0xA0 and 0xFF, which start nothing in EUC.
  return QN_CS_ILLEGAL_SEQUENCE;
}

// The forms are tried in a fixed order: ASCII, the two-byte table, the three-byte table, then
// katakana. A code point found in both tables therefore gets its shorter code.
int encode_euc_jp(const QN_CJK_CODE_TABLES& tables, uint64_t code_point, uint8_t* p, uint8_t* end) {
  if (p >= end) return QN_CS_NO_BYTES_LEFT;
  const ptrdiff_t room = end - p;
  if (code_point < 0x80) {
    *p = static_cast<uint8_t>(code_point);
    return 1;
  }
  if (const uint16_t code = cjk_encode(tables.encode, code_point); code != 0) {
    // Once a form is found, lack of room ends the call with nothing written; no other form is
    // tried.
    if (room < 2) return QN_CS_TOO_SMALL(2);
    p[0] = static_cast<uint8_t>(code >> 8);
    p[1] = static_cast<uint8_t>(code & 0xFF);
    return 2;
  }
  // The table holds just the pair, and the shift byte is added here: 0xB0A1 is written as 8F B0
  // A1, which is why three bytes of room are needed.
  if (const uint16_t code = cjk_encode(tables.encode_8f, code_point); code != 0) {
    if (room < 3) return QN_CS_TOO_SMALL(3);
    p[0] = kSingleShift3;
    p[1] = static_cast<uint8_t>(code >> 8);
    p[2] = static_cast<uint8_t>(code & 0xFF);
    return 3;
  }
  // 0xDF is the last katakana byte, so this is the last code point the range can produce.
  constexpr uint64_t kKatakanaLast = kHalfwidthKatakanaFirst + (0xDF - kHalfwidthKatakanaFirstByte);
  if (code_point >= kHalfwidthKatakanaFirst && code_point <= kKatakanaLast) {
    if (room < 2) return QN_CS_TOO_SMALL(2);
    p[0] = kSingleShift2;
    // The reverse of the arithmetic in decode_euc_jp: U+FF71 goes back to 8E B1.
    p[1] = static_cast<uint8_t>(code_point - kHalfwidthKatakanaFirst + kHalfwidthKatakanaFirstByte);
    return 2;
  }
  return QN_CS_ILLEGAL_SEQUENCE;
}

}  // namespace

size_t qn_well_formed_length_sjis(const CHARSET_INFO* cs, const char* begin, const char* end,
                                  size_t n, int* error) {
  // Shift JIS has characters of one byte above 0x7F. The multibyte test does not cover those
  // katakana, so they are admitted through a separate predicate.
  return quarn::charset::well_formed_by_byte_rules(cs, &qn_is_mb_char_sjis,
                                                   &is_single_byte_katakana, begin, end, n, error);
}

size_t qn_well_formed_length_cp932(const CHARSET_INFO* cs, const char* begin, const char* end,
                                   size_t n, int* error) {
  return quarn::charset::well_formed_by_byte_rules(cs, &qn_is_mb_char_cp932,
                                                   &is_single_byte_katakana, begin, end, n, error);
}

size_t qn_well_formed_length_ujis(const CHARSET_INFO* cs, const char* begin, const char* end,
                                  size_t n, int* error) {
  // No predicate is needed in EUC, where katakana follow 0x8E and thus count as two-byte
  // characters.
  return quarn::charset::well_formed_by_byte_rules(cs, &qn_is_mb_char_ujis, nullptr, begin, end, n,
                                                   error);
}

size_t qn_well_formed_length_eucjpms(const CHARSET_INFO* cs, const char* begin, const char* end,
                                     size_t n, int* error) {
  return quarn::charset::well_formed_by_byte_rules(cs, &qn_is_mb_char_eucjpms, nullptr, begin, end,
                                                   n, error);
}

size_t qn_display_cells_sjis(const CHARSET_INFO*, const char* begin, const char* end) {
  return display_cells_shift_jis(begin, end);
}

size_t qn_display_cells_cp932(const CHARSET_INFO*, const char* begin, const char* end) {
  return display_cells_shift_jis(begin, end);
}

size_t qn_display_cells_ujis(const CHARSET_INFO*, const char* begin, const char* end) {
  return display_cells_euc_jp(begin, end);
}

size_t qn_display_cells_eucjpms(const CHARSET_INFO*, const char* begin, const char* end) {
  return display_cells_euc_jp(begin, end);
}

int qn_decode_char_sjis(const CHARSET_INFO* cs, uint64_t* code, const uint8_t* p,
                        const uint8_t* end) {
  // The codec carries the tables and byte rules, while cs is passed through for the functions that
  // expect a charset record.
  return quarn::charset::decode_double_byte(kSjis, cs, code, p, end);
}

int qn_decode_char_cp932(const CHARSET_INFO* cs, uint64_t* code, const uint8_t* p,
                         const uint8_t* end) {
  return quarn::charset::decode_double_byte(kCp932, cs, code, p, end);
}

int qn_decode_char_ujis(const CHARSET_INFO*, uint64_t* code, const uint8_t* p, const uint8_t* end) {
  return decode_euc_jp(qn_cjk_tables_ujis, code, p, end);
}

int qn_decode_char_eucjpms(const CHARSET_INFO*, uint64_t* code, const uint8_t* p,
                           const uint8_t* end) {
  return decode_euc_jp(qn_cjk_tables_eucjpms, code, p, end);
}

int qn_encode_char_sjis(const CHARSET_INFO*, uint64_t code, uint8_t* p, uint8_t* end) {
  constexpr uint16_t kBackslashCode = 0x815F;
  // A backslash is written as the pair 81 5F, not as the single byte 5C. With p at end the test
  // fails, and the general encoder handles the full buffer as it does for other characters.
  if (code == '\\' && p < end)
    return quarn::charset::put_double_byte_code(kSjis, kBackslashCode, p, end);
  return quarn::charset::encode_double_byte(kSjis, code, p, end);
}

// Unlike sjis, cp932 has no special case for the backslash and leaves every code point to the
// shared encoder.
int qn_encode_char_cp932(const CHARSET_INFO*, uint64_t code, uint8_t* p, uint8_t* end) {
  return quarn::charset::encode_double_byte(kCp932, code, p, end);
}

int qn_encode_char_ujis(const CHARSET_INFO*, uint64_t code, uint8_t* p, uint8_t* end) {
  return encode_euc_jp(qn_cjk_tables_ujis, code, p, end);
}

int qn_encode_char_eucjpms(const CHARSET_INFO*, uint64_t code, uint8_t* p, uint8_t* end) {
  return encode_euc_jp(qn_cjk_tables_eucjpms, code, p, end);
}

// EUC characters take one, two or three bytes, so ujis uses the variable-length case mapping where
// the Shift JIS tables use the plain multibyte one.
size_t qn_upcase_ujis(const CHARSET_INFO* cs, char* src, size_t srclen, char* dst, size_t dstlen) {
  return qn_upcase_mb_varlen(cs, src, srclen, dst, dstlen);
}

size_t qn_downcase_ujis(const CHARSET_INFO* cs, char* src, size_t srclen, char* dst,
                        size_t dstlen) {
  return qn_downcase_mb_varlen(cs, src, srclen, dst, dstlen);
}

// The initializers are matched by position, so a new table must list its functions in this same
// order. Case mapping comes from the generic multibyte functions.
constinit const QN_CHARSET_OPS qn_charset_ops_sjis = quarn::charset::cjk_charset_ops({
    &qn_is_mb_char_sjis,
    &qn_mbcharlen_sjis,
    &qn_well_formed_length_sjis,
    &qn_display_cells_sjis,
    &qn_decode_char_sjis,
    &qn_encode_char_sjis,
    &qn_upcase_mb,
    &qn_downcase_mb,
});

constinit const QN_CHARSET_OPS qn_charset_ops_cp932 = quarn::charset::cjk_charset_ops({
    &qn_is_mb_char_cp932,
    &qn_mbcharlen_cp932,
    &qn_well_formed_length_cp932,
    &qn_display_cells_cp932,
    &qn_decode_char_cp932,
    &qn_encode_char_cp932,
    &qn_upcase_mb,
    &qn_downcase_mb,
});

constinit const QN_CHARSET_OPS qn_charset_ops_ujis = quarn::charset::cjk_charset_ops({
    &qn_is_mb_char_ujis,
    &qn_mbcharlen_ujis,
    &qn_well_formed_length_ujis,
    &qn_display_cells_ujis,
    &qn_decode_char_ujis,
    &qn_encode_char_ujis,
    &qn_upcase_ujis,
    &qn_downcase_ujis,
});

// The two case functions named for ujis serve here as well, since they pass on the cs they are
// given and hold no table of their own.
constinit const QN_CHARSET_OPS qn_charset_ops_eucjpms = quarn::charset::cjk_charset_ops({
    &qn_is_mb_char_eucjpms,
    &qn_mbcharlen_eucjpms,
    &qn_well_formed_length_eucjpms,
    &qn_display_cells_eucjpms,
    &qn_decode_char_eucjpms,
    &qn_encode_char_eucjpms,
    &qn_upcase_ujis,
    &qn_downcase_ujis,
});
