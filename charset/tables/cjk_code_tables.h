// Conversion tables, case pages and orders of the East-Asian multibyte charsets: big5, gb2312,
// gbk, euckr, sjis, cp932, ujis and eucjpms, and the tables of gb18030, whose four-byte codes
// follow rules of their own.
//
// Generated at build time (charset/tools/gen_cjk_tables.py) from the committed maps of
// charset/data/cjk and, for the case pages and the orders, from the reference data folder. The
// tables are constant and every lookup below is O(1) without allocation; callers validate a
// code's bytes by the charset's byte rules (the is_mb_char slots) before looking it up: a
// table covers a rectangle of lead and trail bytes, and answers 0 for the codes in it that
// those rules refuse.
#ifndef CHARSET_TABLES_CJK_CODE_TABLES_H_
#define CHARSET_TABLES_CJK_CODE_TABLES_H_

#include <cstdint>

#include "qn_charset_info.h"

// The code points of two-byte codes: lead bytes lead_first..lead_last times trail bytes
// trail_first..trail_last, row by row; 0 where a code has no character.
struct QN_CJK_DECODE_TABLE {
  uint8_t lead_first;
  uint8_t lead_last;
  uint8_t trail_first;
  uint8_t trail_last;
  const uint16_t* code_points;
};

// The conversions of one charset. An encode table has 256 pages of 256 entries, page p for
// U+pp00-U+ppFF (NULL where no code point of the page has a code); an entry is the code, 0
// for none. Where several codes decode to one code point, it encodes to one of them, and
// decoding that code gives the code point back. Code points below U+0080 are not in the
// tables: they are their own single byte. Two multibyte codes decode to ASCII: sjis 815F and
// ujis A1C0 are the backslash, which text escaped before conversion does not show.
struct QN_CJK_CODE_TABLES {
  QN_CJK_DECODE_TABLE decode;     // two-byte codes
  QN_CJK_DECODE_TABLE decode_8f;  // EUC-JP: the two bytes after 8F; empty in the others
  // Two-byte codes; in sjis and cp932 also the single bytes A1-DF (entries below 0x100).
  const uint16_t* const* encode;
  const uint16_t* const* encode_8f;  // EUC-JP: the two bytes after 8F; NULL in the others
};

extern const QN_CJK_CODE_TABLES qn_cjk_tables_big5;
extern const QN_CJK_CODE_TABLES qn_cjk_tables_gb2312;
extern const QN_CJK_CODE_TABLES qn_cjk_tables_gbk;
extern const QN_CJK_CODE_TABLES qn_cjk_tables_euckr;
extern const QN_CJK_CODE_TABLES qn_cjk_tables_sjis;
extern const QN_CJK_CODE_TABLES qn_cjk_tables_cp932;
extern const QN_CJK_CODE_TABLES qn_cjk_tables_ujis;
extern const QN_CJK_CODE_TABLES qn_cjk_tables_eucjpms;

// Case pages keyed by native codes (the unicode_case_info of the records): page = lead byte,
// entry = trail byte; in ujis and eucjpms (largest 0x1FFFF, 512 pages) a three-byte code 8F S T
// is at page 0x100 + S, entry T. An entry holds the code of the character's upper and lower
// case (itself where it has none, or where the charset cannot encode it; codes of one, two or
// three bytes, high byte first) and its code point; codes without a character have {0, 0, 0}.
// Only the pages that the charsets are defined with are present.
extern const QN_CASE_PAGES qn_case_pages_big5;
extern const QN_CASE_PAGES qn_case_pages_gb2312;
extern const QN_CASE_PAGES qn_case_pages_gbk;
extern const QN_CASE_PAGES qn_case_pages_euckr;
extern const QN_CASE_PAGES qn_case_pages_sjis;
extern const QN_CASE_PAGES qn_case_pages_cp932;
extern const QN_CASE_PAGES qn_case_pages_ujis;
extern const QN_CASE_PAGES qn_case_pages_eucjpms;

// Weights of single bytes in big5_chinese_ci, gb2312_chinese_ci and gbk_chinese_ci: a-z weigh
// as A-Z and bytes from 0x80 as themselves; "[", backslash and "]" weigh as backslash, "]" and
// "["; big5's grave accent weighs as "E", gb2312's and gbk's tilde as "Y". (The other East-Asian
// _ci collations weigh by qn_to_upper_ascii.)
extern const uint8_t qn_collation_map_big5_chinese_ci[256];
extern const uint8_t qn_collation_map_gb2312_chinese_ci[256];
extern const uint8_t qn_collation_map_gbk_chinese_ci[256];

// gbk_chinese_ci: the rank (0..23939, each once) of each two-byte gbk code, indexed by
// (lead - 0x81) * 190 + (trail - 0x40), less 1 when the trail is 0x80 or more. Characters that
// are not Han come first in code order, then the Han characters in pinyin order, then those
// without a pinyin reading and the codes without a character, each in code order, except the
// ranks that the collation fixes (A1A1, B0A1, B0A2, D2BB and A967, the last).
extern const uint16_t qn_gbk_order[23940];

// gb18030 (GB 18030-2005). The linear index of a four-byte code b1 b2 b3 b4 is
// (b1 - 0x81) * 12600 + (b2 - 0x30) * 1260 + (b3 - 0x81) * 10 + (b4 - 0x30).
//
// Two-byte codes: 81-FE times 40-FF, indexed by (b1 - 0x81) * 192 + (b2 - 0x40).
extern const QN_CJK_DECODE_TABLE qn_gb18030_decode_2;
// The four-byte codes of the Basic Multilingual Plane that do not follow a linear run: linear
// indexes 0-819, 7457-9218, 11329-19042, 33469-33549, 37845-38077 and 39108-39419, in order.
extern const uint16_t qn_gb18030_decode_4[10922];
// Encoding: table A for U+0080-U+9FA5 (index code point - 0x80), table B for U+E000-U+E864
// then U+F92C-U+FFFF (index code point - 0xE000, or - 0xF0C7 for the second range). An entry of
// 0x8100 or more is a two-byte code, a smaller one a four-byte linear index (in table B, the
// index less 7456).
extern const uint16_t qn_gb18030_encode_a[0x9FA6 - 0x80];
extern const uint16_t qn_gb18030_encode_b[(0xE865 - 0xE000) + (0x10000 - 0xF92C)];
// gb18030_chinese_ci: the pinyin rank of each Chinese character (1 upwards, each once), 0 for
// the others. Two-byte codes 8140-FE9F, indexed as qn_gbk_order; four-byte codes 8138FD38 to
// 82359232 (linear index - 11328) and 95328236 to 98399836 (linear index - 254536).
extern const uint16_t qn_gb18030_pinyin_2[23845];
extern const uint16_t qn_gb18030_pinyin_4a[7745];
extern const uint16_t qn_gb18030_pinyin_4b[46841];
// Case pages keyed by the gb18030 case key (gb18030_case_entry below); an entry's upper and
// lower values are case values (gb18030_case_value_code), its sort value the code point.
// Present pages: 00-04, 10, 1D-20, 23, 2A, 2B, 51, 52, A2, A3, A6-A8, E6.
extern const QN_CASE_PAGES qn_case_pages_gb18030;

namespace quarn::charset {

// The code point of a two-byte code lead:trail; 0 when it has none or lies outside the table.
[[nodiscard]] constexpr uint16_t cjk_decode(const QN_CJK_DECODE_TABLE& table, unsigned lead,
                                            unsigned trail) {
  if (lead < table.lead_first || lead > table.lead_last || trail < table.trail_first ||
      trail > table.trail_last) {
    return 0;
  }
  const unsigned width = table.trail_last - table.trail_first + 1u;
  return table.code_points[(lead - table.lead_first) * width + (trail - table.trail_first)];
}

// The code of a code point in an encode table (NULL counts as empty); 0 when it has none.
[[nodiscard]] constexpr uint16_t cjk_encode(const uint16_t* const* pages, uint64_t code_point) {
  if (pages == nullptr || code_point > 0xFFFF) return 0;
  const uint16_t* page = pages[code_point >> 8];
  return page != nullptr ? page[code_point & 0xFF] : 0;
}

// The half-width katakana: the single bytes A1-DF of sjis and cp932 and the second byte after
// 8E in ujis and eucjpms decode to U+FF61 onwards.
inline constexpr uint16_t kHalfwidthKatakanaFirst = 0xFF61;
inline constexpr uint8_t kHalfwidthKatakanaFirstByte = 0xA1;
inline constexpr uint8_t kHalfwidthKatakanaLastByte = 0xDF;

// Index of a two-byte code in qn_gbk_order and qn_gb18030_pinyin_2 (lead 81-FE, trail 40-7E or
// 80-FE).
[[nodiscard]] constexpr unsigned gbk_order_index(unsigned lead, unsigned trail) {
  return (lead - 0x81) * 190 + (trail - 0x40) - (trail >= 0x80 ? 1 : 0);
}

inline constexpr uint32_t kGb18030LinearLast = 1587599;                  // FE39FE39
inline constexpr uint32_t kGb18030SupplementaryFirst = 189000;           // U+10000, 90308130
inline constexpr uint32_t kGb18030SupplementaryLast = 189000 + 0xFFFFF;  // U+10FFFF, E3329A35

[[nodiscard]] constexpr uint32_t gb18030_linear_index(uint8_t b1, uint8_t b2, uint8_t b3,
                                                      uint8_t b4) {
  return (b1 - 0x81u) * 12600u + (b2 - 0x30u) * 1260u + (b3 - 0x81u) * 10u + (b4 - 0x30u);
}

// The four bytes of the code with that linear index, high byte first.
[[nodiscard]] constexpr uint32_t gb18030_four_byte_code(uint32_t index) {
  return (index / 12600 + 0x81) << 24 | (index / 1260 % 10 + 0x30) << 16 |
         (index / 10 % 126 + 0x81) << 8 | (index % 10 + 0x30);
}

// The code point of the four-byte code with that linear index; 0 for an index without one.
[[nodiscard]] inline uint32_t gb18030_four_byte_code_point(uint32_t index) {
  struct Segment {
    uint32_t first, last;
    int32_t offset;  // code point = index + offset
    bool table;      // else: qn_gb18030_decode_4[index - offset]
  };
  constexpr Segment kSegments[] = {
      {0, 819, 0, true},           {820, 7456, 286, false},
      {7457, 9218, 6637, true},    {9219, 11328, 576, false},
      {11329, 19042, 8747, true},  {19043, 33468, 21827, false},
      {33469, 33549, 23173, true}, {33550, 37844, 25943, false},
      {37845, 38077, 27468, true}, {38078, 39107, 25964, false},
      {39108, 39419, 28498, true},
  };
  for (const Segment& segment : kSegments) {
    if (index < segment.first || index > segment.last) continue;
    return segment.table ? qn_gb18030_decode_4[index - static_cast<uint32_t>(segment.offset)]
                         : index + static_cast<uint32_t>(segment.offset);
  }
  if (index >= kGb18030SupplementaryFirst && index <= kGb18030SupplementaryLast) {
    return 0x10000 + (index - kGb18030SupplementaryFirst);
  }
  return 0;
}

// A gb18030 code: length 1, 2 or 4 and its bytes, high byte first; length 0 for none.
struct Gb18030Code {
  unsigned length;
  uint32_t bytes;
};

// The code of a code point (U+0000 to U+10FFFF, surrogates excluded).
[[nodiscard]] inline Gb18030Code gb18030_encode(uint64_t code_point) {
  constexpr uint16_t kTwoByteFirst = 0x8100;
  constexpr uint32_t kTableBOffset = 7456;
  // Every code point of the two tables has a code; an entry of 0 is linear index 0 (U+0080).
  auto from_entry = [](uint32_t entry, uint32_t linear_offset) {
    return entry >= kTwoByteFirst ? Gb18030Code{2, entry}
                                  : Gb18030Code{4, gb18030_four_byte_code(entry + linear_offset)};
  };
  if (code_point < 0x80) return {1, static_cast<uint32_t>(code_point)};
  if (code_point <= 0x9FA5) return from_entry(qn_gb18030_encode_a[code_point - 0x80], 0);
  const auto cp = static_cast<uint32_t>(code_point);
  if (cp <= 0xD7FF) return {4, gb18030_four_byte_code(cp - 21827)};
  if (cp <= 0xDFFF) return {0, 0};
  if (cp <= 0xE864) return from_entry(qn_gb18030_encode_b[cp - 0xE000], kTableBOffset);
  if (cp <= 0xF92B) return {4, gb18030_four_byte_code(cp - 25943)};
  if (cp <= 0xFFFF) return from_entry(qn_gb18030_encode_b[cp - 0xF0C7], kTableBOffset);
  if (cp <= 0x10FFFF) return {4, gb18030_four_byte_code(cp - 0x10000 + kGb18030SupplementaryFirst)};
  return {0, 0};
}

// The pinyin rank of a two- or four-byte gb18030 code (bytes high first); 0 when it has none.
[[nodiscard]] inline unsigned gb18030_pinyin_rank(uint32_t bytes, unsigned length) {
  if (length == 2) {
    const unsigned lead = bytes >> 8, trail = bytes & 0xFF;
    if (lead < 0x81 || lead > 0xFE || trail < 0x40 || trail == 0x7F || trail == 0xFF ||
        bytes > 0xFE9F) {
      return 0;
    }
    return qn_gb18030_pinyin_2[gbk_order_index(lead, trail)];
  }
  if (length != 4) return 0;
  const uint32_t index =
      gb18030_linear_index(bytes >> 24, bytes >> 16 & 0xFF, bytes >> 8 & 0xFF, bytes & 0xFF);
  if (index >= 11328 && index < 11328 + 7745) return qn_gb18030_pinyin_4a[index - 11328];
  if (index >= 254536 && index < 254536 + 46841) return qn_gb18030_pinyin_4b[index - 254536];
  return 0;
}

// The case entry of a gb18030 character of length 1, 2 or 4 at p, or NULL when its page is
// absent: one byte (below 0x80) at page 0; a two-byte code whose lead is A0-DF at page lead, entry
// trail; a four-byte code with linear index e at page (e + 0x80) >> 8 when e <= 0x9F7F, or at page
// E6 when e is 0x2E600-0x2E6FF (U+103B8-U+104B7), entry the low byte.
[[nodiscard]] inline const QN_CASE_ENTRY* gb18030_case_entry(const uint8_t* p, unsigned length) {
  uint32_t key = 0;
  if (length == 1) {
    if (p[0] >= 0x80) return nullptr;
    key = p[0];
  } else if (length == 2) {
    if (p[0] < 0xA0 || p[0] > 0xDF) return nullptr;
    key = static_cast<uint32_t>(p[0]) << 8 | p[1];
  } else if (length == 4) {
    const uint32_t index = gb18030_linear_index(p[0], p[1], p[2], p[3]);
    if (index <= 0x9F7F) {
      key = index + 0x80;
    } else if (index >= 0x2E600 && index <= 0x2E6FF) {
      key = 0xE600 | (index & 0xFF);
    } else {
      return nullptr;
    }
  } else {
    return nullptr;
  }
  const QN_CASE_ENTRY* page = qn_case_pages_gb18030.pages[key >> 8];
  return page != nullptr ? &page[key & 0xFF] : nullptr;
}

// The code that a case value of qn_case_pages_gb18030 stands for: a value below 0x80 is that
// byte (0 for none), 0xA000-0xDFFF that two-byte code, 0x80-0x9FFF the four-byte code of linear
// index value - 0x80, 0xE000 and above the four-byte code of linear index value (plus 0x20000
// for 0xE600-0xE6FF); none for an index past FE39FE39.
[[nodiscard]] constexpr Gb18030Code gb18030_case_value_code(uint32_t value) {
  if (value < 0x80) return value == 0 ? Gb18030Code{0, 0} : Gb18030Code{1, value};
  if (value >= 0xA000 && value <= 0xDFFF) return {2, value};
  uint32_t index = value < 0xA000 ? value - 0x80 : value;
  if (value >= 0xE600 && value <= 0xE6FF) index += 0x20000;
  if (index > kGb18030LinearLast) return {0, 0};
  return {4, gb18030_four_byte_code(index)};
}

}  // namespace quarn::charset

#endif  // CHARSET_TABLES_CJK_CODE_TABLES_H_
