// The Chinese double-byte charsets big5, gb2312 and gbk: byte rules, conversions through the
// records' slots (against glibc's iconv as a second source), and their _chinese_ci collations.
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/cjk_slots.h"
#include "tests/cjk_test_tables.h"
#include "tests/collation_pair_check.h"
#include "tests/glibc_decoder.h"
#include "tests/language_collations.h"
#include "tests/like_bounds_check.h"
#include "tests/single_byte_records.h"
#include "tests/test_records.h"

namespace {

using charset_test::builtin_record;
using charset_test::bytes_of_code;
using charset_test::compare;
using charset_test::compare_pad;
using charset_test::decode_slot;
using charset_test::encode_slot;
using charset_test::hash;
using charset_test::sort_key;
using namespace std::string_literals;

const CHARSET_INFO& big5() { return builtin_record("big5_chinese_ci"); }
const CHARSET_INFO& gb2312() { return builtin_record("gb2312_chinese_ci"); }
const CHARSET_INFO& gbk() { return builtin_record("gbk_chinese_ci"); }

TEST(charset_chinese, DecodeRows) {
  const charset_test::Decode_row rows[] = {
      {"big5_chinese_ci", "\xA4\x40", 2, 0x4E00},
      {"big5_chinese_ci", "\xA1\x5A", 2, 0xFFFD},
      {"big5_chinese_ci", "\xC8\x7E", -2, 0},  // between the two decode ranges
      {"big5_chinese_ci", "\xA4", -102, 0},
      {"big5_chinese_ci", "", -101, 0},
      {"big5_chinese_ci", "a", 1, 'a'},
      {"big5_chinese_ci", "\xA4\x5C", 2, 0x4E48},  // 0x5C is a trail byte
      {"big5_chinese_ci", "\xA4\x7F", 0, 0},       // no trail: one invalid byte
      {"big5_chinese_ci", "\x80\x40", 0, 0},       // no lead
      {"big5_chinese_ci", "\xFA\x40", 0, 0},
      {"gb2312_chinese_ci", "\xB0\xA1", 2, 0x554A},
      {"gb2312_chinese_ci", "\xB0\x41", 0, 0},  // not a pair: the 'A' is not swallowed
      {"gb2312_chinese_ci", "\xB0\x5C", 0, 0},
      {"gb2312_chinese_ci", "\xA1\xA1", 2, 0x3000},
      {"gb2312_chinese_ci", "\xAA\xA1", -2, 0},  // a pair without a character
      {"gb2312_chinese_ci", "\xF8\xA1", 0, 0},
      {"gb2312_chinese_ci", "\xB0", -102, 0},
      {"gbk_chinese_ci", "\x81\x40", 2, 0x4E02},
      {"gbk_chinese_ci", "\xFE\x50", -2, 0},
      {"gbk_chinese_ci", "\x81\x5C", 2, 0x4E57},
      {"gbk_chinese_ci", "\xFF\x5C", 0, 0},
      {"gbk_chinese_ci", "\x81\x7F", 0, 0},
      {"gbk_chinese_ci", "\x80", 0, 0},
      {"gbk_chinese_ci", "\x81", -102, 0},
  };
  charset_test::expect_decodes(rows);
}

TEST(charset_chinese, EncodeRows) {
  const charset_test::Encode_row rows[] = {
      {"big5_chinese_ci", 0x4E00, 8, 2, "\xA4\x40"},
      {"big5_chinese_ci", 0x4E00, 1, -101, ""},  // big5 answers -101 for too little room
      {"big5_chinese_ci", 0x4E00, 0, -101, ""},
      {"big5_chinese_ci", 0xFFFD, 8, 2, "\xA2\xCE"},
      {"big5_chinese_ci", 0x32A3, 8, 2, "\xA1\xC0"},
      {"big5_chinese_ci", 0x10000, 8, 0, ""},
      {"big5_chinese_ci", 'A', 1, 1, "A"},
      {"gb2312_chinese_ci", 0x554A, 8, 2, "\xB0\xA1"},
      {"gb2312_chinese_ci", 0x554A, 1, -102, ""},
      {"gb2312_chinese_ci", 0x4E02, 8, 0, ""},  // GBK only
      {"gbk_chinese_ci", 0x4E00, 1, -102, ""},
      {"gbk_chinese_ci", 0x4E02, 8, 2, "\x81\x40"},
      {"gbk_chinese_ci", 0xE000, 8, 0, ""},  // the user areas are not mapped
  };
  charset_test::expect_encodes(rows);
}

TEST(charset_chinese, WellFormedLengthAndCounting) {
  const charset_test::Well_formed_row rows[] = {
      {"big5_chinese_ci", "a\xA4\x40z", 4, 0},
      {"big5_chinese_ci", "a\xA4\x40z", 3, 0, 2},
      {"big5_chinese_ci", "a\xA4", 1, 1},     // a lead byte at the end
      {"big5_chinese_ci", "\xC8\x7E", 2, 0},  // well formed, though without a character
      {"gb2312_chinese_ci", "\xB0\xA1\xB0\x41", 2, 1},
      {"gbk_chinese_ci", "ab\xFF\x40", 2, 1},
      {"gbk_chinese_ci", "\x81\x40\x81\x5C", 4, 0},
      {"gbk_chinese_ci", "\x81\x7F", 0, 1},
      {"gbk_chinese_ci", "", 0, 0},
  };
  charset_test::expect_well_formed(rows);
  const CHARSET_INFO& cs = big5();
  const std::string lone = "a\xA4";
  EXPECT_EQ(cs.charset_ops->char_count(&cs, lone.data(), lone.data() + lone.size()), 2u);
  EXPECT_EQ(cs.charset_ops->display_cells(&cs, lone.data(), lone.data() + lone.size()), 2u);
}

// A stray lead byte is an invalid byte of its own: the quote, double quote or backslash after
// it converts to utf8mb4 as itself. Where 0x5C is a trail byte (big5, gbk), the lead and it are
// one character (U+4E48 and U+4E57).
TEST(charset_chinese, ConversionKeepsTheByteAfterAStrayLead) {
  const charset_test::Conversion_row rows[] = {
      {"big5_chinese_ci", "\xA4'x", "?'x", 1},
      {"big5_chinese_ci", "\xA4\"x", "?\"x", 1},
      {"big5_chinese_ci", "\xA4\\x", "\xE4\xB9\x88x", 0},
      {"gb2312_chinese_ci", "\xB0'x", "?'x", 1},
      {"gb2312_chinese_ci", "\xB0\"x", "?\"x", 1},
      {"gb2312_chinese_ci", "\xB0\\x", "?\\x", 1},
      {"gbk_chinese_ci", "\x81'x", "?'x", 1},
      {"gbk_chinese_ci", "\x81\"x", "?\"x", 1},
      {"gbk_chinese_ci", "\xFF\\x", "?\\x", 1},
      {"gbk_chinese_ci", "\x81\\x", "\xE4\xB9\x97x", 0},
  };
  charset_test::expect_conversions(rows);
}

// The big5 codes that decode to U+FFFD: it encodes to the last of them.
const std::set<uint32_t> kBig5ReplacementCodes = {0xA15A, 0xA1C3, 0xA1C5, 0xA1FE,
                                                  0xA240, 0xA2CC, 0xA2CE};

TEST(charset_chinese, EveryCodeConvertsBothWaysThroughTheSlots) {
  for (const char* name : {"big5", "gb2312", "gbk"}) {
    SCOPED_TRACE(name);
    const charset_test::Cjk_charset& tables = charset_test::charset(name);
    const CHARSET_INFO& cs = builtin_record(tables.primary);
    size_t mapped = 0;
    std::set<uint32_t> replacement;
    for (unsigned lead = 0x80; lead <= 0xFF; ++lead) {
      for (unsigned trail = 0x00; trail <= 0xFF; ++trail) {
        const uint32_t code = lead << 8 | trail;
        const charset_test::Decoded got = decode_slot(cs, bytes_of_code(code));
        if (got.result != 2) continue;
        ++mapped;
        if (got.code_point == 0xFFFD) replacement.insert(code);
        const charset_test::Encoded back = encode_slot(cs, got.code_point);
        const uint32_t expected = got.code_point == 0xFFFD ? 0xA2CE : code;
        ASSERT_EQ(back.bytes, bytes_of_code(expected)) << std::hex << code;
      }
    }
    EXPECT_EQ(mapped, tables.two_byte_codes);
    EXPECT_EQ(replacement,
              std::string(name) == "big5" ? kBig5ReplacementCodes : std::set<uint32_t>{});
    for (uint64_t point = 0x80; point <= 0xFFFF; ++point) {
      const charset_test::Encoded code = encode_slot(cs, point);
      if (code.result <= 0) continue;
      ASSERT_EQ(decode_slot(cs, code.bytes).code_point, point) << std::hex << point;
    }
  }
}

TEST(charset_chinese, DecodingAgreesWithGlibc) {
  const struct {
    const char* collation;
    const char* iconv_name;
    std::vector<std::pair<uint32_t, uint32_t>> compared;
  } sources[] = {
      // glibc's BIG5 is another variant in its symbols and kana; the Han characters agree.
      {"big5_chinese_ci", "BIG5", {{0xA440, 0xC67E}, {0xC940, 0xF9DC}}},
      {"gb2312_chinese_ci", "EUC-CN", {{0x8000, 0xFFFF}}},
      {"gbk_chinese_ci", "GBK", {{0x8000, 0xFFFF}}},
  };
  for (const auto& source : sources) {
    SCOPED_TRACE(source.collation);
    const CHARSET_INFO& cs = builtin_record(source.collation);
    charset_test::Glibc_decoder glibc(source.iconv_name);
    ASSERT_TRUE(glibc.ok());
    size_t compared = 0;
    for (const auto& [first, last] : source.compared) {
      for (uint32_t code = first; code <= last; ++code) {
        const std::string bytes = bytes_of_code(code);
        const charset_test::Decoded ours = decode_slot(cs, bytes);
        const uint32_t theirs = glibc.decode(bytes);
        ++compared;
        ASSERT_EQ(ours.result == 2 ? ours.code_point : 0, theirs) << std::hex << code;
      }
    }
    EXPECT_GT(compared, 0u);
  }
}

TEST(charset_chinese, Big5KeysFollowStrokeGroupsWhileCompareFollowsCodes) {
  const CHARSET_INFO& cs = big5();
  EXPECT_EQ(compare(cs, "\xA4\x40", "\xA4\x41"), -1);
  EXPECT_EQ(sort_key(cs, "\xA4\x40", 8, 1), "\xA4\x40");
  EXPECT_EQ(sort_key(cs, "\xA4\x41", 8, 1), "\xA4\x40");
  // C9 40 keys with the group A442, before A4 54; compare puts it after every first-level pair.
  EXPECT_EQ(sort_key(cs, "\xC9\x40", 8, 1), "\xA4\x42");
  EXPECT_LT(sort_key(cs, "\xC9\x40", 8, 1), sort_key(cs, "\xA4\x54", 8, 1));
  EXPECT_EQ(compare(cs, "\xC9\x40", "\xC6\x7E"), 1);
  // Single bytes through the map: a as A, the backslash rotation and the grave accent as E.
  EXPECT_EQ(sort_key(cs, "a\\`", 8, 3), "A]E");
  EXPECT_EQ(compare(cs, "a", "A"), 0);
  EXPECT_EQ(compare(cs, "`", "E"), 0);
  EXPECT_EQ(compare_pad(cs, "\xA4\x40  ", "\xA4\x40"), 0);
  EXPECT_EQ(compare_pad(cs, "\xA4\x40\t", "\xA4\x40"), -1);
  EXPECT_EQ(compare(cs, "\xA4\x40x", "\xA4\x40", true), 0);
  EXPECT_EQ(compare(cs, "\xA4\x40", "\xA4\x40x", true), -1);
  // A key cut by its room keeps the high byte; owed weights are spaces.
  EXPECT_EQ(sort_key(cs, "\xA4\x41", 1, 1), "\xA4");
  EXPECT_EQ(sort_key(cs, "a", 4, 3), "A  ");
}

TEST(charset_chinese, GbkOrdersByRankAfterEverySingleByte) {
  const CHARSET_INFO& cs = gbk();
  EXPECT_EQ(compare(cs, "\xB0\xA2", "\xB0\xA1"), -1);  // ranks 851 and 852
  EXPECT_EQ(sort_key(cs, "\xB0\xA2", 8, 1), "\x84\x53");
  EXPECT_EQ(sort_key(cs, "\xB0\xA1", 8, 1), "\x84\x54");
  EXPECT_EQ(sort_key(cs, "\xA9\x67", 8, 1), "\xDE\x83");  // the last rank, 23939
  for (const char* single : {"\x7F", "~", "z", "\x80", "\xFF"}) {
    EXPECT_EQ(compare(cs, single, "\x81\x40"), std::string(single) == "\xFF" ? 1 : -1) << single;
  }
  EXPECT_EQ(compare(cs, "~", "Y"), 0);
  EXPECT_EQ(compare(cs, "[", "\\"), -1);  // '[' weighs as '\', '\' as ']'
  EXPECT_EQ(compare(cs, "]", "["), -1);
  EXPECT_EQ(compare_pad(cs, "\x81\x40 ", "\x81\x40"), 0);
}

TEST(charset_chinese, Gb2312OrdersByCode) {
  const CHARSET_INFO& cs = gb2312();
  EXPECT_EQ(compare(cs, "\xB0\xA1", "\xB0\xA2"), -1);
  EXPECT_EQ(compare(cs, "~", "Y"), 0);
  EXPECT_EQ(sort_key(cs, "a\xB0\xA1", 8, 2), "A\xB0\xA1");
  EXPECT_EQ(cs.collation_ops->compare_nocase_cstr(&cs, "ab\xB0\xA1", "AB\xB0\xA1"), 0);
  EXPECT_EQ(cs.collation_ops->compare_nocase_cstr(&cs, "\xA3\xE1", "\xA3\xC1"), 1);
}

TEST(charset_chinese, WildcardsTakeWholeCharacters) {
  for (const char* name : {"big5_chinese_ci", "gbk_chinese_ci"}) {
    const CHARSET_INFO& cs = builtin_record(name);
    EXPECT_EQ(charset_test::wildcmp(cs, "\xA4\x5C", "_"), 0) << name;
    EXPECT_EQ(charset_test::wildcmp(cs,
                                    "\xA4\x5C"
                                    "A",
                                    "%a"),
              0)
        << name;
    EXPECT_NE(charset_test::wildcmp(cs, "\xA4\x5C", "%\\\\"), 0) << name;  // no lone backslash
  }
}

// The pair contracts over random texts of characters, spaces, tabs and bytes that start none.
TEST(charset_chinese, CollationsKeepThePairContracts) {
  using charset_test::Text_pair;
  const std::vector<Text_pair> common = {{"a", "A"}, {"a ", "a"}, {"a\t", "a"}, {"", "  "}};
  const struct {
    const char* name;
    std::vector<std::string> alphabet;
    std::vector<Text_pair> pairs;
  } rows[] = {
      {"gb2312_chinese_ci",
       {"a", "A", "~", "Y", " ", "\t", "\xB0\xA1", "\xB0\xA2", "\xA3\xC1", "\xA3\xE1", "\x80",
        "\xFF", "[", "\\"},
       {{"\xB0\xA1 ", "\xB0\xA1"}}},
      {"gbk_chinese_ci",
       {"a", "A", "~", "Y", " ", "\t", "\xB0\xA1", "\xB0\xA2", "\x81\x40", "\x81\x5C", "\xA9\x67",
        "\xFE\x50", "\x80", "\xFF", "\\"},
       {{"\xB0\xA2", "\xB0\xA1"}, {"\x81\x5C", "\x81\x5C "}}},
  };
  for (const auto& row : rows) {
    std::vector<Text_pair> pairs = common;
    pairs.insert(pairs.end(), row.pairs.begin(), row.pairs.end());
    charset_test::expect_pair_contracts(builtin_record(row.name), pairs, row.alphabet);
  }
}

// big5_chinese_ci's keys are those of its stroke groups (above), so of the pair contracts only
// the hash and the LIKE bounds hold; 'a' F9 FE, the largest pair by compare, lies within the
// bounds of 'a%'.
TEST(charset_chinese, Big5EqualTextsHashEqualAndLieWithinTheirLikeBounds) {
  const CHARSET_INFO& cs = big5();
  const std::vector<std::string> alphabet = {
      "a",        "A",        "`",        "E",        " ",    "\t",  "\xA4\x40",
      "\xA4\x41", "\xC9\x40", "\xF9\xFE", "\xF9\xD5", "\x80", "\xFF"};
  size_t equal = 0;
  std::vector<std::string> texts = {"a\xF9\xFE", "a\xF9\xD6"};
  for (const charset_test::Text_pair& pair : charset_test::random_pairs(alphabet, 3000, 6, 1)) {
    texts.push_back(pair.a);
    if (compare_pad(cs, pair.a, pair.b) != 0) continue;
    ++equal;
    EXPECT_EQ(hash(cs, pair.a), hash(cs, pair.b))
        << testing::PrintToString(pair.a) << " " << testing::PrintToString(pair.b);
  }
  EXPECT_GT(equal, 0u);
  EXPECT_GT(charset_test::check_like_bounds(cs, texts), texts.size());
  // With F9 D5, the largest stroke-group code, as the largest character, the maximum of 'a%'
  // would lie below 'a' F9 D6.
  charset_test::Record_copy group_maximum(cs);
  group_maximum.cs.max_sort_code = 0xF9D5;
  std::string min(4, '\0'), max(4, '\0');
  size_t min_length = 0, max_length = 0;
  cs.collation_ops->like_bounds(&group_maximum.cs, "a%", 2, '\\', '_', '%', 4, min.data(),
                                max.data(), &min_length, &max_length);
  EXPECT_EQ(max, "a\xF9\xD5 ");
  EXPECT_EQ(compare_pad(cs, "a\xF9\xD6", max), 1);
}

// The records of the Chinese charsets are handed out ready by the registry (gb18030_unicode_520_ci
// after its collation init).
class charset_chinese_registry : public charset_8bit {};

TEST_F(charset_chinese_registry, HandsOutEveryRecordReady) {
  const unsigned ids[] = {1, 84, 24, 86, 28, 87, 248, 249, 250};
  charset_test::expect_ready_records(ids);
}

}  // namespace
