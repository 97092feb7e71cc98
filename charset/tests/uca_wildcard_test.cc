// LIKE matching of the Unicode collations, their character equality, contraction pairs in LIKE
// bounds, and the code-point order collation utf8mb4_0900_bin.
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/like_bounds_check.h"
#include "tests/test_records.h"
#include "tests/uca_test_calls.h"
#include "tests/uca_test_record.h"
#include "uca/uca_collation_ops.h"

namespace {

using charset_test::builtin_record;
using charset_test::Uca_record;

const uint8_t* bytes(const std::string& text) {
  return reinterpret_cast<const uint8_t*>(text.data());
}

int sign(int value) { return (value > 0) - (value < 0); }

int wildcmp(const CHARSET_INFO& cs, const std::string& text, const std::string& pattern) {
  return qn_wildcmp_uca(&cs, text.data(), text.data() + text.size(), pattern.data(),
                        pattern.data() + pattern.size(), '\\', '_', '%');
}

struct Match_case {
  const char* collation;
  std::string text;
  std::string pattern;
  int expected;
};

class uca_wildcard_matches : public testing::TestWithParam<Match_case> {};

TEST_P(uca_wildcard_matches, Give) {
  const Uca_record record(GetParam().collation);
  EXPECT_EQ(wildcmp(record.cs(), GetParam().text, GetParam().pattern), GetParam().expected)
      << GetParam().collation << " '" << GetParam().text << "' LIKE '" << GetParam().pattern
      << "'";
}

const std::string kAGrave = "\xC3\xA0";
const std::string kAAcute = "\xC3\xA1";
const std::string kHan1 = "\xE4\xB8\x80";
const std::string kHan2 = "\xE4\xB8\x81";

INSTANTIATE_TEST_SUITE_P(
    Rows, uca_wildcard_matches,
    testing::ValuesIn(std::vector<Match_case>{
        {"utf8mb4_unicode_ci", "ab", "A%", 0},
        {"utf8mb4_unicode_ci", kAGrave + "b", "_b", 0},
        {"utf8mb4_unicode_ci", "A", "a", 0},
        {"utf8mb4_unicode_ci", "ss", "\xC3\x9F", 1},
        {"utf8mb4_unicode_ci", "a%", "a\\%", 0},
        {"utf8mb4_unicode_ci", "ab", "a\\%", 1},
        {"utf8mb4_unicode_ci", "", "%", 0},
        {"utf8mb4_unicode_ci", "", "%a", -1},
        {"utf8mb4_unicode_ci", "", "a%", 1},
        {"utf8mb4_unicode_ci", "", "a", 1},
        {"utf8mb4_unicode_ci", "", "", 0},
        {"utf8mb4_unicode_ci", "a", "", 1},
        {"utf8mb4_unicode_ci", "abc", "%x", -1},
        {"utf8mb4_unicode_ci", "abc", "ab", 1},
        {"utf8mb4_unicode_ci", "abc", "a%c", 0},
        {"utf8mb4_unicode_ci", "abcbc", "%b_", 0},
        {"utf8mb4_unicode_ci", "abc", "a__", 0},
        {"utf8mb4_unicode_ci", "ab", "a__", 1},
        {"utf8mb4_unicode_ci", "ab", "a%_", 0},
        {"utf8mb4_unicode_ci", "a", "a%_", 1},
        {"utf8mb4_unicode_ci", "a\xFF", "a_", 1},
        {"utf8mb4_unicode_ci", "ab", "a\xFF", 1},
        {"utf8mb4_unicode_ci", kHan1, kHan2, 1},
        {"utf8mb4_unicode_ci", kHan1, kHan1, 0},
        {"utf8mb4_unicode_ci", kHan1 + kHan2, "%" + kHan2, 0},
        {"utf8mb4_unicode_520_ci", "\xF0\xA0\x80\x80", "\xF0\xA0\x80\x81", 1},
        {"utf8mb3_unicode_ci", "A" + kAGrave, "a_", 0},
        {"utf8mb4_0900_ai_ci", kAAcute, "a", 0},
        {"utf8mb4_0900_ai_ci", "A", "a", 0},
        {"utf8mb4_0900_as_ci", kAAcute, "a", 1},
        {"utf8mb4_0900_as_ci", "A", "a", 0},
        {"utf8mb4_0900_as_cs", kAAcute, "a", 1},
        {"utf8mb4_0900_as_cs", "A", "a", 1},
        {"utf8mb4_0900_as_cs", "ab", "a%", 0},
        {"utf8mb4_0900_ai_ci", kHan1, kHan2, 1},
        {"utf8mb4_0900_ai_ci", kHan1, kHan1, 0},
    }));

TEST(uca_wildcard, CharactersDifferLevelByLevel) {
  const CHARSET_INFO& ai = builtin_record("utf8mb4_0900_ai_ci");
  const CHARSET_INFO& cs = builtin_record("utf8mb4_0900_as_cs");
  const CHARSET_INFO& ks = builtin_record("utf8mb4_ja_0900_as_cs_ks");
  ASSERT_EQ(ks.compare_levels, 4);
  // U+212A KELVIN SIGN has the elements of "K" at all three levels; a fourth compares equal.
  for (const CHARSET_INFO* record : {&ai, &cs, &ks}) {
    EXPECT_EQ(qn_uca_chars_differ(record, 'K', 0x212A), 0) << record->name;
    EXPECT_EQ(qn_uca_chars_differ(record, 0x4E00, 0x4E00), 0) << record->name;
    EXPECT_NE(qn_uca_chars_differ(record, 0x4E00, 0x4E01), 0) << record->name;
    EXPECT_NE(qn_uca_chars_differ(record, 'a', 'b'), 0) << record->name;
  }
  EXPECT_EQ(qn_uca_chars_differ(&ai, 'k', 'K'), 0);
  EXPECT_NE(qn_uca_chars_differ(&cs, 'k', 'K'), 0);
  EXPECT_NE(qn_uca_chars_differ(&ks, 'k', 'K'), 0);
  // U+00C6 has a primary-ignorable middle element; U+00E6 differs from it at the third level.
  EXPECT_EQ(qn_uca_chars_differ(&ai, 0xC6, 0xE6), 0);
  EXPECT_NE(qn_uca_chars_differ(&cs, 0xC6, 0xE6), 0);
  EXPECT_NE(qn_uca_chars_differ(&ai, 0xC6, 'a'), 0);
  CHARSET_INFO no_levels = ai;
  no_levels.compare_levels = 0;
  EXPECT_EQ(qn_uca_chars_differ(&no_levels, 'a', 'A'), 0);
  EXPECT_NE(qn_uca_chars_differ(&no_levels, 'a', 'b'), 0);  // the first primaries still count
  // 4.0.0 and 5.2.0: the weight lists, within each slot.
  const Uca_record unicode("utf8mb4_unicode_ci");
  EXPECT_EQ(qn_uca_chars_differ(&unicode.cs(), 'a', 0xC0), 0);
  EXPECT_NE(qn_uca_chars_differ(&unicode.cs(), 0xDF, 's'), 0);
  EXPECT_NE(qn_uca_chars_differ(&unicode.cs(), 'a', 0x10000), 0);
  EXPECT_EQ(qn_uca_chars_differ(&unicode.cs(), 0x10000, 0x10000), 0);
}

TEST(uca_wildcard, ThePatternDepthIsLimited) {
  const Uca_record record("utf8mb4_unicode_ci");
  std::string pattern;
  for (int i = 0; i < 400; ++i) pattern += "%a";
  pattern += "%b";
  const std::string text(400, 'a');
  EXPECT_EQ(wildcmp(record.cs(), text, pattern), -1);
}

TEST(uca_wildcard, PairContractions) {
  const Uca_record tailored("utf8mb4_unicode_ci", "&c < ch");
  ASSERT_TRUE(tailored.initialised());
  const QN_UCA_DATA* uca = tailored.cs().uca_data;
  EXPECT_NE(qn_uca_pair_contraction(uca->contractions, 'c', 'h'), nullptr);
  EXPECT_EQ(qn_uca_pair_contraction(uca->contractions, 'c', 'x'), nullptr);
  const Uca_record plain("utf8mb4_unicode_ci");
  EXPECT_EQ(qn_uca_pair_contraction(plain.cs().uca_data->contractions, 'c', 'h'), nullptr);
  EXPECT_GT(charset_test::check_like_bounds(tailored.cs(), "cha"), 0u);
}

TEST(uca_wildcard, LikeBoundsKeepContractionsWhole) {
  struct Row {
    const char* collation;
    const char* rules;
    std::vector<std::string> texts;
  };
  const std::vector<Row> rows = {
      {"utf8mb4_unicode_ci", "&c < ch", {"cha", "ch", "c", "cc", "chh"}},
      {"utf8mb4_unicode_ci", "&D<dz &DZ<dzs", {"dzsa", "dza", "dzs", "ddzs"}},
      {"utf8mb4_unicode_ci", "&\xDB\x8C<\xDB\x8C\xD9\x94",
       {"\xDB\x8C\xD9\x94\xD8\xA7", "\xDB\x8C\xD8\xA7", "a\xDB\x8C\xD9\x94"}},
      {"utf8mb4_unicode_ci", "&a < bcd", {"bcd", "bcdx", "bcx", "abcd"}},
      {"utf8mb3_unicode_ci", "&D<dz &DZ<dzs", {"dzsa", "dza"}},
      {"utf16_unicode_ci", "&c < ch", {"cha", "ch", "c", "chh"}},
      {"utf16_unicode_ci", "&D<dz &DZ<dzs", {"dzsa", "dza", "dzs", "ddzs"}},
      {"utf16_unicode_ci", "&\xDB\x8C<\xDB\x8C\xD9\x94",
       {"\xDB\x8C\xD9\x94\xD8\xA7", "\xDB\x8C\xD8\xA7"}},
      {"utf32_unicode_ci", "&D<dz &DZ<dzs", {"dzsa", "dza"}},
      {"ucs2_unicode_ci", "&D<dz &DZ<dzs", {"dzsa", "dza"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.collation) + " " + row.rules);
    const Uca_record record(row.collation, row.rules);
    ASSERT_TRUE(record.initialised()) << record.errmsg.argument;
    std::vector<std::string> texts;
    for (const std::string& text : row.texts) texts.push_back(charset_test::recode(record.cs(), text));
    EXPECT_GT(charset_test::check_like_bounds(record.cs(), texts), 0u);
  }
}

// Cutting a prefix before one contraction may leave it ending in another: under these rules
// 'dzs%' loses its 's' (which opens 'sz'), and then 'dz' (which opens 'dzs'), in every form.
TEST(uca_wildcard, LikeBoundsCutUntilNoContractionIsOpen) {
  const char* rules = "&D<dz &DZ<dzs &S<sz";
  const std::vector<std::string> texts = {"dzsa", "dzsz", "adzszszszsz", "szdzszdzs"};
  for (const char* collation : {"utf8mb4_unicode_ci", "utf16_unicode_ci", "utf8mb4_0900_ai_ci"}) {
    SCOPED_TRACE(collation);
    const Uca_record record(collation, rules);
    ASSERT_TRUE(record.initialised()) << record.errmsg.argument;
    std::vector<std::string> recoded;
    for (const std::string& text : texts) recoded.push_back(charset_test::recode(record.cs(), text));
    EXPECT_GT(charset_test::check_like_bounds(record.cs(), recoded), 0u);
  }
}

TEST(uca_wildcard, Utf8mb4BinComparesCodePoints) {
  const CHARSET_INFO& cs = builtin_record("utf8mb4_0900_bin");
  const auto compare_pad = [&cs](const std::string& a, const std::string& b) {
    return sign(cs.collation_ops->compare_pad(&cs, bytes(a), a.size(), bytes(b), b.size()));
  };
  EXPECT_EQ(compare_pad("a", "b"), -1);
  EXPECT_EQ(compare_pad("b", "\xC3\xA9"), -1);
  EXPECT_EQ(compare_pad("\xC3\xA9", "\xF0\x9F\x98\x80"), -1);
  EXPECT_EQ(compare_pad("a", "a "), -1);
  EXPECT_EQ(compare_pad("a ", "a"), 1);
  EXPECT_EQ(compare_pad("ab", "ab"), 0);
  EXPECT_EQ(cs.pad_mode, QN_NO_PAD);
  EXPECT_EQ(cs.collation_ops->init, nullptr);
}

TEST(uca_wildcard, Utf8mb4BinSortKeys) {
  const CHARSET_INFO& cs = builtin_record("utf8mb4_0900_bin");
  const std::string text = "ab";
  uint8_t key[4] = {0xEE, 0xEE, 0xEE, 0xEE};
  EXPECT_EQ(cs.collation_ops->make_sort_key(&cs, key, 4, 2, bytes(text), 2, qn_sort_key_pad_flag),
            4u);
  EXPECT_EQ(std::vector<uint8_t>(key, key + 4), (std::vector<uint8_t>{0x61, 0x62, 0x00, 0x00}));
  uint8_t short_key[1] = {0xEE};
  EXPECT_EQ(cs.collation_ops->make_sort_key(&cs, short_key, 1, 2, bytes(text), 2, 0), 1u);
  EXPECT_EQ(short_key[0], 0x61);
  uint8_t unpadded[4] = {0xEE, 0xEE, 0xEE, 0xEE};
  EXPECT_EQ(cs.collation_ops->make_sort_key(&cs, unpadded, 4, 2, bytes(text), 2, 0), 2u);
  EXPECT_EQ(unpadded[2], 0xEE);
}

}  // namespace
