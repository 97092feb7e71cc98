// The operations of the 4.0.0 and 5.2.0 collations: compare, compare_pad, sort keys, hash,
// the NUL-terminated compare, the inline utf8mb4 form against the generic one, the pair check
// and a second source (Perl's Unicode::Collate over the same weight tables).
#include <cstdint>
#include <cstring>
#include <fstream>
#include <memory>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/collation_pair_check.h"
#include "tests/perl_collation_oracle.h"
#include "tests/uca_test_calls.h"
#include "tests/uca_test_record.h"
#include "tests/utf8_test_texts.h"
#include "uca/uca_collation_ops.h"
#include "unicode/utf8_ops.h"

namespace {

using charset_test::compare;
using charset_test::compare_pad;
using charset_test::expect_perl_agrees;
using charset_test::hash;
using charset_test::key;
using charset_test::recode;
using charset_test::Like_bounds;
using charset_test::Sort_keys;
using charset_test::Text_pair;
using charset_test::Uca_record;
using charset_test::unicode::bytes_of;
using charset_test::unicode::sign_of;

const std::string kNoBreakSpace = "\xC2\xA0";
const std::string kIdeographicSpace = "\xE3\x80\x80";
const std::string kAGrave = "\xC3\x80";
const std::string kAUmlaut = "\xC3\xA4";
const std::string kSharpS = "\xC3\x9F";
const std::string kCombiningGrave = "\xCC\x80";
const std::string kU10000 = "\xF0\x90\x80\x80";

class uca400_ops : public testing::Test {
 protected:
  Uca_record unicode_{"utf8mb4_unicode_ci"};
  Uca_record unicode520_{"utf8mb4_unicode_520_ci"};
  Uca_record mb3_{"utf8mb3_unicode_ci"};
  const CHARSET_INFO& cs_ = unicode_.cs();
};

TEST_F(uca400_ops, Compare) {
  EXPECT_EQ(compare(cs_, "a", "A"), 0);
  EXPECT_EQ(compare(cs_, "a", kAGrave), 0);
  EXPECT_EQ(compare(cs_, kSharpS, "ss"), 0);
  EXPECT_EQ(compare(cs_, "a", "b"), -1);
  EXPECT_EQ(compare(cs_, "ab", "a"), 1);
  EXPECT_EQ(compare(cs_, "a", "ab", true), -1);
  EXPECT_EQ(compare(cs_, "ab", "a", true), 0);
  EXPECT_EQ(compare(cs_, "a" + kCombiningGrave, "a"), 0);
  EXPECT_EQ(compare(cs_, "", ""), 0);
  EXPECT_EQ(compare(cs_, "a", "a "), -1);
}

TEST_F(uca400_ops, ComparePad) {
  EXPECT_EQ(compare_pad(cs_, "a", "a  "), 0);
  EXPECT_EQ(compare_pad(cs_, "a  ", "a"), 0);
  EXPECT_EQ(compare_pad(cs_, "a", "a\t"), 1);
  EXPECT_EQ(compare_pad(cs_, "a\t", "a"), -1);
  EXPECT_EQ(compare_pad(cs_, "a" + kNoBreakSpace, "a"), 0);
  EXPECT_EQ(compare_pad(cs_, "a", "a" + kIdeographicSpace), 0);
  EXPECT_EQ(compare_pad(cs_, "a b", "a"), 1);
  EXPECT_EQ(compare_pad(cs_, "", "   "), 0);
}

TEST_F(uca400_ops, MalformedInputEndsTheText) {
  EXPECT_EQ(compare(cs_, "ab\xFF" "cd", "ab"), 0);
  EXPECT_EQ(compare(cs_, "ab\xE2\x82", "ab"), 0);
  EXPECT_EQ(compare(mb3_.cs(), "a" + kU10000 + "b", "a"), 0);
  EXPECT_EQ(key(cs_, "a" + kU10000), (std::vector<uint8_t>{0x0E, 0x33, 0xFF, 0xFD}));
  EXPECT_EQ(hash(cs_, "ab\xFF" "cd"), hash(cs_, "ab"));
}

TEST_F(uca400_ops, SortKeys) {
  EXPECT_EQ(key(cs_, "a", 10, 4, qn_sort_key_pad_flag),
            (std::vector<uint8_t>{0x0E, 0x33, 0x02, 0x09, 0x02, 0x09, 0x02, 0x09, 0x02, 0x09}));
  EXPECT_EQ(key(cs_, "a", 5, 1, qn_sort_key_pad_flag),
            (std::vector<uint8_t>{0x0E, 0x33, 0x02, 0x09, 0x02}));
  EXPECT_EQ(key(cs_, "ab", 3, 2, 0), (std::vector<uint8_t>{0x0E, 0x33, 0x0E}));
  EXPECT_EQ(key(cs_, "a", 64, 3, 0), (std::vector<uint8_t>{0x0E, 0x33, 0x02, 0x09, 0x02, 0x09}));
  EXPECT_EQ(key(cs_, "\xE4\xB8\x80"), (std::vector<uint8_t>{0xFB, 0x40, 0xCE, 0x00}));
  EXPECT_EQ(key(unicode520_.cs(), "\xE4\xB8\x80"), (std::vector<uint8_t>{0xFB, 0x40, 0xCE, 0x00}));
  EXPECT_EQ(key(unicode520_.cs(), "\xF0\xA0\x80\x80"),
            (std::vector<uint8_t>{0xFB, 0xC4, 0x80, 0x00}));
  EXPECT_EQ(key(unicode520_.cs(), "a"), (std::vector<uint8_t>{0x12, 0x0F}));
  // 5.2.0 data has table weights above U+FFFF.
  const std::vector<uint8_t> linear_b = key(unicode520_.cs(), kU10000);
  ASSERT_EQ(linear_b.size(), 2u);
  EXPECT_LT(linear_b[0], 0xFB);
}

TEST_F(uca400_ops, HashFollowsComparePad) {
  EXPECT_EQ(hash(cs_, "a"), hash(cs_, "a   "));
  EXPECT_EQ(hash(cs_, "a"), hash(cs_, "A"));
  EXPECT_EQ(hash(cs_, "a"), hash(cs_, "a" + kNoBreakSpace));
  EXPECT_EQ(hash(cs_, "a"), hash(cs_, "a" + kIdeographicSpace + " " + kNoBreakSpace));
  EXPECT_NE(hash(cs_, "a"), hash(cs_, "a" + kNoBreakSpace + "b"));
  EXPECT_NE(hash(cs_, "a b"), hash(cs_, "ab"));
  EXPECT_EQ(hash(cs_, "a" + kNoBreakSpace + "b"), hash(cs_, "a b"));
}

TEST_F(uca400_ops, NocaseCstr) {
  const auto nocase = [this](const char* a, const char* b) {
    return sign_of(cs_.collation_ops->compare_nocase_cstr(&cs_, a, b));
  };
  EXPECT_EQ(nocase("ABC", "abc"), 0);
  EXPECT_EQ(nocase("\xC3\x84x", "\xC3\xA4X"), 0);
  EXPECT_EQ(nocase("a", "b"), -1);
  EXPECT_EQ(nocase("ab", "a"), 1);
  EXPECT_EQ(nocase("a", "ab"), -1);
  EXPECT_EQ(nocase("\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"), 0);
  // A text that ends inside a character compares bytewise, reading nothing past its NUL.
  for (const char* cut : {"a\xC3", "a\xE2\x82", "a\xF0\x9F\x98"}) {
    const size_t size = std::strlen(cut) + 1;
    const std::unique_ptr<char[]> a(new char[size]);
    const std::unique_ptr<char[]> b(new char[size]);
    std::memcpy(a.get(), cut, size);
    std::memcpy(b.get(), cut, size);
    EXPECT_EQ(nocase(a.get(), b.get()), 0);
    EXPECT_EQ(nocase(a.get(), "a"), 1);
  }
  EXPECT_NE(mb3_.cs().collation_ops->compare_nocase_cstr, nullptr);
}

// The inline utf8mb4 form and the generic form through the record's decoders give the same
// results on text of the Basic Multilingual Plane.
TEST_F(uca400_ops, InlineAndGenericFormsAgree) {
  const std::vector<std::string> alphabet = {"a",           "A",       "b",  " ", "\t",
                                             kAGrave,       kSharpS,   "ss", kNoBreakSpace,
                                             kCombiningGrave, "\xE4\xB8\x80", "\xEF\xBF\xBF",
                                             "\xE2\x82\xAC", "\xFF"};
  const CHARSET_INFO& mb3 = mb3_.cs();
  for (const Text_pair& pair : charset_test::random_pairs(alphabet, 2000, 6, 46)) {
    const auto a = bytes_of(pair.a);
    const auto b = bytes_of(pair.b);
    EXPECT_EQ(compare(cs_, pair.a, pair.b), compare(mb3, pair.a, pair.b));
    EXPECT_EQ(compare_pad(cs_, pair.a, pair.b), compare_pad(mb3, pair.a, pair.b));
    EXPECT_EQ(sign_of(qn_compare_uca(&cs_, a, pair.a.size(), b, pair.b.size(), false)),
              sign_of(qn_compare_uca_generic(&cs_, &qn_decode_char_utf8mb4, a, pair.a.size(), b,
                                             pair.b.size(), false)));
    EXPECT_EQ(key(cs_, pair.a, 40, 8, qn_sort_key_pad_flag),
              key(mb3, pair.a, 40, 8, qn_sort_key_pad_flag));
    EXPECT_EQ(hash(cs_, pair.a), hash(mb3, pair.a));
  }
}

// Pairs that the pair check needs in every charset: trailing spaces and characters that weigh
// like the space, accents, expansions, ignorables and invalid tails.
std::vector<Text_pair> built_pairs() {
  return {
      {"a", "a  "},        {"a" + kNoBreakSpace, "a"}, {"a" + kIdeographicSpace, "a"},
      {kAUmlaut, "a"},     {kSharpS, "ss"},            {"a" + kCombiningGrave, "a"},
      {"A\xFF", "a\xFF"}, {"ab\xFF", "ab"},            {"a\t", "a"},
      {"\xE4\xB8\x80", "\xE4\xB8\x81"},
  };
}

TEST_F(uca400_ops, PairCheck) {
  std::vector<Text_pair> built = built_pairs();
  built.push_back({"A\xFFx", "a\xFFx"});
  const std::vector<std::string> alphabet = {"a", "A", "b", " ", kNoBreakSpace, kIdeographicSpace,
                                             kAUmlaut, kSharpS, "s", kCombiningGrave,
                                             "\xE4\xB8\x80", kU10000, "\xEF\xBF\xBF", "\xFF"};
  for (const char* name : {"utf8mb4_unicode_ci", "utf8mb4_unicode_520_ci", "utf8mb3_unicode_ci",
                           "utf8mb3_unicode_520_ci"}) {
    SCOPED_TRACE(name);
    const Uca_record record(name);
    const CHARSET_INFO& cs = record.cs();
    std::vector<Text_pair> pairs = built;
    const auto random = charset_test::random_pairs(alphabet, 2000, 6, cs.id);
    pairs.insert(pairs.end(), random.begin(), random.end());
    // Keys padded to their length: without the pad flag a key ends with a space weight for each
    // character that its text has fewer than the requested count ("ß" against "ss"), so only
    // padded keys order as compare_pad does.
    const charset_test::Pair_counts counts =
        charset_test::check_collation_pairs(cs, pairs, Sort_keys::padded, Like_bounds::checked);
    EXPECT_GT(counts.equal, 0u);
    EXPECT_GT(counts.keys_compared, pairs.size() / 2);
  }
}

TEST_F(uca400_ops, WideCharsets) {
  const std::vector<Text_pair> built = built_pairs();
  const std::vector<std::string> alphabet = {"a", "A", "b", " ", kNoBreakSpace, kIdeographicSpace,
                                             kAUmlaut, kSharpS, "s", kCombiningGrave,
                                             "\xE4\xB8\x80", kU10000, "\xEF\xBF\xBF"};
  const std::vector<std::string> bmp_alphabet = {"a", "A", "b", " ", kNoBreakSpace, kSharpS,
                                                 "ss", kCombiningGrave, "\xE4\xB8\x80",
                                                 "\xE2\x82\xAC"};
  for (const char* name : {"ucs2_unicode_ci", "ucs2_unicode_520_ci", "utf16_unicode_ci",
                           "utf16_unicode_520_ci", "utf32_unicode_ci", "utf32_unicode_520_ci"}) {
    SCOPED_TRACE(name);
    const Uca_record record(name);
    ASSERT_TRUE(record.initialised());
    const CHARSET_INFO& cs = record.cs();
    std::vector<Text_pair> pairs;
    for (const Text_pair& pair : built) pairs.push_back({recode(cs, pair.a), recode(cs, pair.b)});
    for (const Text_pair& pair : charset_test::random_pairs(alphabet, 1500, 6, cs.id)) {
      pairs.push_back({recode(cs, pair.a), recode(cs, pair.b)});
    }
    const charset_test::Pair_counts counts =
        charset_test::check_collation_pairs(cs, pairs, Sort_keys::padded, Like_bounds::checked);
    EXPECT_GT(counts.equal, 0u);
    EXPECT_GT(counts.keys_compared, pairs.size() / 2);
    // The generic form over the charset's decoder agrees with the inline utf8mb4 form.
    const bool is_520 = cs.uca_data->version == QN_UCA_520;
    const CHARSET_INFO& same_data = is_520 ? unicode520_.cs() : unicode_.cs();
    const bool bmp_only = cs.max_char_bytes == 2;
    for (const Text_pair& pair :
         charset_test::random_pairs(bmp_only ? bmp_alphabet : alphabet, 500, 6, cs.id + 1)) {
      const std::string a = recode(cs, pair.a);
      const std::string b = recode(cs, pair.b);
      EXPECT_EQ(compare(cs, a, b), compare(same_data, pair.a, pair.b));
      EXPECT_EQ(compare_pad(cs, a, b), compare_pad(same_data, pair.a, pair.b));
      EXPECT_EQ(key(cs, a, 40, 8, qn_sort_key_pad_flag),
                key(same_data, pair.a, 40, 8, qn_sort_key_pad_flag));
      EXPECT_EQ(hash(cs, a), hash(same_data, pair.a));
    }
  }
}

// Perl weighs Hangul syllables through their jamo; these collations weigh them implicitly.
bool is_hangul_syllable(uint32_t c) { return c >= 0xAC00 && c <= 0xD7A3; }

TEST(uca400_second_source, UnicodeCiAgreesWithPerl) {
  const Uca_record record("utf8mb4_unicode_ci");
  expect_perl_agrees(record.cs(), "allkeys-4.0.0.txt", 11, 1,
                     [](uint32_t c) { return c > 0xFFFF || is_hangul_syllable(c); });
}

TEST(uca400_second_source, Unicode520CiAgreesWithPerl) {
  const Uca_record record("utf8mb4_unicode_520_ci");
  // Ideographs that 5.2.0 weighs with another implicit base than this data does.
  expect_perl_agrees(record.cs(), "allkeys-5.2.0.txt", 20, 1, [](uint32_t c) {
    return is_hangul_syllable(c) || (c >= 0x9FA6 && c <= 0x9FCB) || (c >= 0x20000 && c <= 0x2A6D6) ||
           (c >= 0x2A700 && c <= 0x2B734);
  });
}

}  // namespace
