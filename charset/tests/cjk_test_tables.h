// The regular East-Asian charsets' tables as the tests read them: decoding and encoding codes of
// one, two or three bytes through the generated tables.
#ifndef CHARSET_TESTS_CJK_TEST_TABLES_H_
#define CHARSET_TESTS_CJK_TEST_TABLES_H_

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "catalogue/char_length.h"
#include "qn_charset_info.h"
#include "tables/cjk_code_tables.h"

namespace charset_test {

using Is_mb_char = unsigned (*)(const CHARSET_INFO*, const char*, const char*);

struct Cjk_charset {
  const char* name;
  const QN_CJK_CODE_TABLES& tables;
  Is_mb_char is_mb_char;
  const char* primary;        // the primary collation
  bool single_byte_katakana;  // Shift-JIS: the bytes A1-DF are characters
  size_t two_byte_codes;      // codes with a character
  size_t three_byte_codes;    // 8F codes of EUC-JP
};

inline const Cjk_charset kCharsets[] = {
    {"big5", qn_cjk_tables_big5, qn_is_mb_char_big5, "big5_chinese_ci", false, 13717, 0},
    {"gb2312", qn_cjk_tables_gb2312, qn_is_mb_char_gb2312, "gb2312_chinese_ci", false, 7445, 0},
    {"gbk", qn_cjk_tables_gbk, qn_is_mb_char_gbk, "gbk_chinese_ci", false, 21791, 0},
    {"euckr", qn_cjk_tables_euckr, qn_is_mb_char_euckr, "euckr_korean_ci", false, 17048, 0},
    {"sjis", qn_cjk_tables_sjis, qn_is_mb_char_sjis, "sjis_japanese_ci", true, 6879, 0},
    {"cp932", qn_cjk_tables_cp932, qn_is_mb_char_cp932, "cp932_japanese_ci", true, 9604, 0},
    {"ujis", qn_cjk_tables_ujis, qn_is_mb_char_ujis, "ujis_japanese_ci", false, 7819, 7007},
    {"eucjpms", qn_cjk_tables_eucjpms, qn_is_mb_char_eucjpms, "eucjpms_japanese_ci", false, 7902,
     7113},
};

inline const Cjk_charset& charset(const std::string& name) {
  for (const Cjk_charset& cs : kCharsets) {
    if (name == cs.name) return cs;
  }
  throw std::invalid_argument(name);
}

inline constexpr uint32_t kEucThreeByte = 0x8F0000;

// A code's bytes, high first: two bytes, or three for the EUC-JP codes 8F xx xx.
inline std::string code_bytes(uint32_t code) {
  std::string bytes;
  if (code > 0xFFFF) bytes += static_cast<char>(code >> 16);
  bytes += static_cast<char>(code >> 8 & 0xFF);
  bytes += static_cast<char>(code & 0xFF);
  return bytes;
}

// The code point of a code (one byte below 0x100, two, or three bytes); 0 for none.
inline uint32_t decode(const Cjk_charset& cs, uint32_t code) {
  if (code < 0x80) return code;
  if (code <= 0xFF) {
    const bool katakana = cs.single_byte_katakana &&
                          code >= quarn::charset::kHalfwidthKatakanaFirstByte &&
                          code <= quarn::charset::kHalfwidthKatakanaLastByte;
    return katakana ? quarn::charset::kHalfwidthKatakanaFirst + (code - 0xA1) : 0;
  }
  if (code > 0xFFFF) {
    if ((code >> 16) != 0x8F) return 0;
    return quarn::charset::cjk_decode(cs.tables.decode_8f, code >> 8 & 0xFF, code & 0xFF);
  }
  return quarn::charset::cjk_decode(cs.tables.decode, code >> 8, code & 0xFF);
}

// The code of a code point through the encode tables; 0 for none.
inline uint32_t encode(const Cjk_charset& cs, uint32_t code_point) {
  if (code_point < 0x80) return code_point;
  if (const uint16_t code = quarn::charset::cjk_encode(cs.tables.encode, code_point); code != 0)
    return code;
  const uint16_t code = quarn::charset::cjk_encode(cs.tables.encode_8f, code_point);
  return code != 0 ? kEucThreeByte | code : 0;
}

// Every code of a decode table's rectangle; codes_8f adds the 8F prefix.
inline std::vector<uint32_t> rectangle(const QN_CJK_DECODE_TABLE& table, bool codes_8f) {
  std::vector<uint32_t> codes;
  if (table.code_points == nullptr) return codes;
  for (unsigned lead = table.lead_first; lead <= table.lead_last; ++lead) {
    for (unsigned trail = table.trail_first; trail <= table.trail_last; ++trail) {
      codes.push_back((codes_8f ? kEucThreeByte : 0) | lead << 8 | trail);
    }
  }
  return codes;
}

}  // namespace charset_test

#endif  // CHARSET_TESTS_CJK_TEST_TABLES_H_
