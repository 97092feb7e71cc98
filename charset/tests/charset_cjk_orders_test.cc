// The orders of the East-Asian collations: gbk's rank permutation, gb18030's pinyin ranks,
// big5's stroke groups and the single-byte weights of the _ci collations; and the byte a
// backslash-escaping caller must watch for.
#include <algorithm>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "qn_charset_info.h"
#include "tables/big5_stroke_groups.h"
#include "tables/cjk_code_tables.h"
#include "tests/cjk_test_tables.h"
#include "tests/test_records.h"

namespace {

using quarn::charset::gbk_order_index;

unsigned gbk_rank(uint16_t code) { return qn_gbk_order[gbk_order_index(code >> 8, code & 0xFF)]; }

TEST(charset_cjk_tables, GbkOrderIsAPermutationWithTheFixedRanks) {
  std::vector<uint16_t> ranks(std::begin(qn_gbk_order), std::end(qn_gbk_order));
  std::sort(ranks.begin(), ranks.end());
  for (size_t i = 0; i < ranks.size(); ++i) ASSERT_EQ(ranks[i], i);
  EXPECT_EQ(gbk_rank(0xA1A1), 11u);
  EXPECT_EQ(gbk_rank(0xB0A2), 851u);  // 阿
  EXPECT_EQ(gbk_rank(0xB0A1), 852u);  // 啊
  EXPECT_EQ(gbk_rank(0xD2BB), 18726u);
  EXPECT_EQ(gbk_rank(0xA967), 23939u);
  // Han characters in pinyin order: ba, bai, zuo.
  EXPECT_LT(gbk_rank(0xB0CB), gbk_rank(0xB0D7));  // 八 < 白
  EXPECT_LT(gbk_rank(0xB0D7), gbk_rank(0xD7F9));  // 白 < 座
  // Symbols before Han characters, codes without a character after them.
  EXPECT_LT(gbk_rank(0xA3C1), gbk_rank(0xB0A2));
  EXPECT_GT(gbk_rank(0xAAA1), gbk_rank(0xD7F9));
}

unsigned pinyin_rank(uint32_t bytes, unsigned length) {
  return quarn::charset::gb18030_pinyin_rank(bytes, length);
}

TEST(charset_cjk_tables, Gb18030PinyinRanks) {
  EXPECT_EQ(pinyin_rank(0xB0A2, 2), 1u);
  EXPECT_EQ(pinyin_rank(0xB0A1, 2), 8u);
  EXPECT_EQ(pinyin_rank(0xD2BB, 2), 35291u);
  EXPECT_EQ(pinyin_rank(0xD7F9, 2), 41287u);
  EXPECT_EQ(pinyin_rank(0xA3C1, 2), 0u);      // not Chinese
  EXPECT_EQ(pinyin_rank(0x81308130, 4), 0u);  // U+0080
  EXPECT_EQ(pinyin_rank(0xFEA0, 2), 0u);      // past the two-byte table
  std::vector<uint16_t> ranks;
  auto collect = [&ranks](const auto& table) {
    std::copy_if(std::begin(table), std::end(table), std::back_inserter(ranks),
                 [](uint16_t rank) { return rank != 0; });
  };
  collect(qn_gb18030_pinyin_2);
  collect(qn_gb18030_pinyin_4a);
  collect(qn_gb18030_pinyin_4b);
  std::sort(ranks.begin(), ranks.end());
  EXPECT_EQ(std::adjacent_find(ranks.begin(), ranks.end()), ranks.end()) << "a rank repeats";
  EXPECT_EQ(ranks.front(), 1u);
  EXPECT_EQ(ranks.back(), 41309u);
  // The pinyin order between the fixed ranks: ba < bai < zuo, and 〇 (ling) ranks.
  EXPECT_LT(pinyin_rank(0xB0CB, 2), pinyin_rank(0xB0D7, 2));
  EXPECT_LT(pinyin_rank(0xB0D7, 2), pinyin_rank(0xD7F9, 2));
  EXPECT_NE(pinyin_rank(0xA996, 2), 0u);
}

TEST(charset_cjk_tables, Big5StrokeGroups) {
  using quarn::charset::big5_stroke_group;
  const struct {
    uint16_t code;
    uint16_t group;
  } kCases[] = {{0xA140, 0xA140}, {0xA3FE, 0xA140}, {0xA440, 0xA440}, {0xA441, 0xA440},
                {0xA442, 0xA442}, {0xA453, 0xA442}, {0xA454, 0xA454}, {0xC940, 0xA442},
                {0xA259, 0xAB45}, {0xA260, 0xA8C3}, {0xC6A1, 0xB6C3}, {0xC6A2, 0xA140},
                {0xC67E, 0xC67E}, {0xF9C6, 0xF9C6}, {0xF9D2, 0xF9C6}, {0xF9D5, 0xF9D5},
                {0xF9D6, 0xB6C3}, {0xF9DC, 0xB9AC}, {0xF9DD, 0xA140}, {0xF9FE, 0xA140}};
  for (const auto& test : kCases) {
    EXPECT_EQ(big5_stroke_group(test.code), test.group) << std::hex << test.code;
  }
}

TEST(charset_cjk_tables, ChineseCollationMaps) {
  for (const uint8_t* map : {qn_collation_map_big5_chinese_ci, qn_collation_map_gb2312_chinese_ci,
                             qn_collation_map_gbk_chinese_ci}) {
    EXPECT_EQ(map['a'], 'A');
    EXPECT_EQ(map['z'], 'Z');
    EXPECT_EQ(map['A'], 'A');
    EXPECT_EQ(map['['], '\\');
    EXPECT_EQ(map['\\'], ']');
    EXPECT_EQ(map[']'], '[');
    EXPECT_EQ(map[' '], ' ');
    for (unsigned byte = 0x80; byte < 0x100; ++byte) EXPECT_EQ(map[byte], byte);
  }
  EXPECT_EQ(qn_collation_map_big5_chinese_ci['`'], 'E');
  EXPECT_EQ(qn_collation_map_big5_chinese_ci['~'], '~');
  EXPECT_EQ(qn_collation_map_gb2312_chinese_ci['~'], 'Y');
  EXPECT_EQ(qn_collation_map_gbk_chinese_ci['~'], 'Y');
  EXPECT_EQ(qn_collation_map_gbk_chinese_ci['`'], '`');
}

// A charset has characters with the byte 0x5C inside only where its records say that escaping
// by bytes is unsafe.
TEST(charset_cjk_tables, BackslashInCodesAgreesWithTheRecords) {
  for (const charset_test::Cjk_charset& cs : charset_test::kCharsets) {
    SCOPED_TRACE(cs.name);
    bool backslash_inside = false;
    for (const bool codes_8f : {false, true}) {
      const QN_CJK_DECODE_TABLE& table = codes_8f ? cs.tables.decode_8f : cs.tables.decode;
      for (const uint32_t code : charset_test::rectangle(table, codes_8f)) {
        if (charset_test::decode(cs, code) == 0) continue;
        backslash_inside |= charset_test::code_bytes(code).find('\\') != std::string::npos;
      }
    }
    EXPECT_EQ(backslash_inside, charset_test::builtin_record(cs.primary).backslash_escape_unsafe);
  }
  EXPECT_EQ(quarn::charset::cjk_decode(qn_gb18030_decode_2, 0x81, 0x5C), 0x4E57u);
  EXPECT_EQ(charset_test::builtin_record("gb18030_chinese_ci").backslash_escape_unsafe, 1);
}

}  // namespace
