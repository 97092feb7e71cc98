// The 9.0.0 collations without parameters: the weight stream through compare and sort keys,
// the key and hash forms, the ASCII fast path against the ordinary path, the pair check and a
// second source (Perl's Unicode::Collate over the same weight table).
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "catalogue/builtin_collations.h"
#include "tests/collation_pair_check.h"
#include "tests/perl_collation_oracle.h"
#include "tests/uca_test_calls.h"
#include "tests/uca_test_record.h"
#include "uca/uca900_collation_ops.h"

namespace {

using charset_test::builtin_record;
using charset_test::compare;
using charset_test::compare_pad;
using charset_test::hash;
using charset_test::key;
using charset_test::Text_pair;
using charset_test::Uca_record;
using charset_test::utf8;
using Bytes = std::vector<uint8_t>;

const CHARSET_INFO& ai() { return builtin_record("utf8mb4_0900_ai_ci"); }
const CHARSET_INFO& as_ci() { return builtin_record("utf8mb4_0900_as_ci"); }
const CHARSET_INFO& as_cs() { return builtin_record("utf8mb4_0900_as_cs"); }

std::string u(std::vector<uint32_t> codes) { return utf8(codes); }

// The weights of the key, two bytes each.
std::vector<uint16_t> weights(const CHARSET_INFO& cs, const std::string& text) {
  const Bytes bytes = key(cs, text, 256, 0, 0);
  std::vector<uint16_t> out;
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) out.push_back(bytes[i] << 8 | bytes[i + 1]);
  return out;
}

TEST(uca900, LevelsDecideAccentsAndCase) {
  const std::string a_acute = u({0xE1});
  const std::string a_grave_upper = u({0xC0});
  EXPECT_EQ(compare(ai(), "a", "A"), 0);
  EXPECT_EQ(compare(ai(), "a", a_acute), 0);
  EXPECT_EQ(compare(ai(), "a", a_grave_upper), 0);
  EXPECT_EQ(compare(as_ci(), "a", "A"), 0);
  EXPECT_EQ(compare(as_ci(), "a", a_acute), -1);
  EXPECT_EQ(compare(as_cs(), "a", "A"), -1);
  EXPECT_EQ(compare(as_cs(), "A", "b"), -1);
}

TEST(uca900, IgnorablesAndInvalidInput) {
  const std::string nul(1, '\0');
  const std::string marks = u({0x0300, 0x0301});
  EXPECT_EQ(compare(ai(), nul + nul, ""), 0);
  EXPECT_EQ(compare(ai(), marks, ""), 0);
  EXPECT_EQ(compare(as_ci(), nul, ""), 0);
  EXPECT_EQ(compare(as_ci(), marks, ""), 1);
  for (const CHARSET_INFO* cs : {&ai(), &as_ci(), &as_cs()}) {
    EXPECT_EQ(key(*cs, "ab\xFF" "cd"), key(*cs, "ab")) << cs->name;
    EXPECT_EQ(compare(*cs, "ab\xFF" "cd", "ab"), 0) << cs->name;
  }
}

TEST(uca900, HangulSyllablesDecompose) {
  EXPECT_EQ(key(as_cs(), u({0xAC00})), key(as_cs(), u({0x1100, 0x1161})));
  EXPECT_EQ(key(as_cs(), u({0xAC01})), key(as_cs(), u({0x1100, 0x1161, 0x11A8})));
  // Also on the page that the data holds for the jamo after the syllables.
  EXPECT_EQ(key(as_cs(), u({0xD700})), key(as_cs(), u({0x1112, 0x1170, 0x11AB})));
  EXPECT_EQ(key(as_cs(), u({0xD7A4})), key(as_cs(), u({0x1113, 0x1161})));
}

TEST(uca900, ImplicitWeights) {
  EXPECT_EQ(weights(ai(), u({0x4E00})), (std::vector<uint16_t>{0xFB40, 0xCE00}));
  EXPECT_EQ(weights(ai(), u({0x20000})), (std::vector<uint16_t>{0xFB84, 0x8000}));
  EXPECT_EQ(weights(ai(), u({0x17000})), (std::vector<uint16_t>{0xFB00, 0x8000}));
  EXPECT_EQ(weights(as_cs(), u({0xE0000})),
            (std::vector<uint16_t>{0xFBDC, 0x8000, 0, 0x0020, 0, 0x0002}));
  EXPECT_EQ(weights(as_cs(), u({0xC6})), (std::vector<uint16_t>{0x1C47, 0x1CAA, 0, 0x0020, 0x0110,
                                                                0x0020, 0, 0x000A, 0x0004, 0x000A}));
}

TEST(uca900, CompareForms) {
  for (const CHARSET_INFO* cs : {&ai(), &as_ci(), &as_cs()}) {
    SCOPED_TRACE(cs->name);
    EXPECT_EQ(compare(*cs, "", ""), 0);
    EXPECT_EQ(compare(*cs, "", "a"), -1);
    EXPECT_EQ(compare(*cs, "a", ""), 1);
    EXPECT_EQ(compare(*cs, "a", "a "), -1);
    EXPECT_EQ(compare(*cs, "abc", "ab", true), 0);
    EXPECT_EQ(compare(*cs, "ab", "abc", true), -1);
    EXPECT_EQ(compare(*cs, "ab", "abc"), -1);
    EXPECT_EQ(compare(*cs, "abc", "ab"), 1);
    for (const char* b : {"a", "A ", "b", "a "}) {
      EXPECT_EQ(compare_pad(*cs, "a", b), compare(*cs, "a", b));
    }
  }
  EXPECT_NE(compare(ai(), "a", "A "), 0);
  EXPECT_NE(compare(as_cs(), "Abc", "ab", true), 0);
  EXPECT_EQ(compare(ai(), "Abc", "ab", true), 0);
}

TEST(uca900, SortKeys) {
  EXPECT_EQ(key(as_cs(), "ab"), (Bytes{0x1C, 0x47, 0x1C, 0x60, 0x00, 0x00, 0x00, 0x20, 0x00, 0x20,
                                       0x00, 0x00, 0x00, 0x02, 0x00, 0x02}));
  EXPECT_EQ(key(ai(), "ab", 3, 0, 0), (Bytes{0x1C, 0x47}));
  Bytes padded(7, 0xEE);
  EXPECT_EQ(ai().collation_ops->make_sort_key(&ai(), padded.data(), 7, 0,
                                              reinterpret_cast<const uint8_t*>("ab"), 2,
                                              qn_sort_key_pad_flag),
            6u);
  EXPECT_EQ(padded, (Bytes{0x1C, 0x47, 0x1C, 0x60, 0x00, 0x00, 0xEE}));
  EXPECT_EQ(key(ai(), "ab", 0, 0, qn_sort_key_pad_flag), Bytes{});
  EXPECT_EQ(key(ai(), "ab", 1, 0, qn_sort_key_pad_flag), Bytes{});
  EXPECT_EQ(key(ai(), ""), Bytes{});
  EXPECT_EQ(key(as_cs(), ""), (Bytes{0, 0, 0, 0}));
  const std::string abc = "abc";
  EXPECT_EQ(key(ai(), abc + "\x7F"), key(ai(), abc));
  EXPECT_EQ(key(ai(), abc + std::string(1, '\0')), key(ai(), abc));
  EXPECT_EQ(hash(ai(), abc + "\x7F"), hash(ai(), abc));
  EXPECT_EQ(hash(ai(), abc + std::string(1, '\0')), hash(ai(), abc));
}

TEST(uca900, Hash) {
  uint64_t nr1 = 0;
  uint64_t nr2 = 7;
  ai().collation_ops->hash(&ai(), nullptr, 0, &nr1, &nr2);
  EXPECT_EQ(nr1, 0xCBF29CE484222325u);
  EXPECT_EQ(nr2, 7u);
  nr1 = 0;
  as_cs().collation_ops->hash(&as_cs(), nullptr, 0, &nr1, &nr2);
  EXPECT_EQ(nr1, 0xCBF29CE484222325u * 0x100000001B3u * 0x100000001B3u);
  EXPECT_EQ(hash(ai(), "a"), hash(ai(), "A"));
  EXPECT_NE(hash(ai(), "a"), hash(ai(), "a "));
  EXPECT_NE(hash(as_cs(), "a"), hash(as_cs(), "A"));
}

TEST(uca900, SortKeyLength) {
  EXPECT_EQ(qn_sort_key_length_uca900(&as_cs(), 0), 4u);
  EXPECT_EQ(qn_sort_key_length_uca900(&as_cs(), 1), 52u);
  EXPECT_EQ(qn_sort_key_length_uca900(&ai(), 3), 16u);
  EXPECT_EQ(qn_sort_key_length_uca900(&ai(), 10), 64u);
  // The largest expansions: eight elements from three bytes.
  const std::string square = u({0x337F, 0x337F, 0x337F, 0x337F});
  for (const CHARSET_INFO* cs : {&ai(), &as_cs()}) {
    const std::string a = square + "a";
    const std::string b = square + "b";
    const size_t size = qn_sort_key_length_uca900(cs, a.size());
    EXPECT_NE(key(*cs, a, size, 0, 0), key(*cs, b, size, 0, 0)) << cs->name;
    EXPECT_LT(key(*cs, a, size, 0, 0).size(), size) << cs->name;
  }
}

TEST(uca900, ContractionsAreWholeOrNothing) {
  const Uca_record tailored("utf8mb4_0900_ai_ci", "&h<ch");
  ASSERT_TRUE(tailored.initialised()) << tailored.errmsg.argument;
  const CHARSET_INFO& cs = tailored.cs();
  EXPECT_EQ(compare(cs, "ch", "h"), 1);
  EXPECT_EQ(compare(cs, "ch", "i"), -1);
  EXPECT_EQ(compare(cs, "c", "d"), -1);
  EXPECT_EQ(compare(cs, "ac", "ad"), -1);
  EXPECT_EQ(compare(cs, "cx", "cy"), -1);
  EXPECT_EQ(compare(cs, "c", "cx", true), -1);
  EXPECT_FALSE(qn_can_propagate_uca900(&cs, nullptr, 0));
}

TEST(uca900, FastPathGivesTheOrdinaryPathsResults) {
  for (const char* name : {"utf8mb4_0900_ai_ci", "utf8mb4_0900_as_ci", "utf8mb4_0900_as_cs"}) {
    SCOPED_TRACE(name);
    const CHARSET_INFO& root = builtin_record(name);
    const Uca_record slow(name, "");
    ASSERT_TRUE(slow.initialised());
    ASSERT_NE(slow.cs().uca_data, root.uca_data);
    std::mt19937 random(root.id);
    std::uniform_int_distribution<int> printable(0x20, 0x7E);
    std::uniform_int_distribution<size_t> length(0, 40);
    for (int i = 0; i < 500; ++i) {
      std::string text;
      for (size_t n = length(random); n > 0; --n) text += static_cast<char>(printable(random));
      if (i % 5 == 0) text += "\xC3\xA9";
      for (size_t size : {size_t{7}, size_t{20}, size_t{300}}) {
        EXPECT_EQ(key(root, text, size, 0, 0), key(slow.cs(), text, size, 0, 0)) << text;
        EXPECT_EQ(key(root, text, size, 0, qn_sort_key_pad_flag),
                  key(slow.cs(), text, size, 0, qn_sort_key_pad_flag))
            << text;
      }
      EXPECT_EQ(hash(root, text), hash(slow.cs(), text)) << text;
    }
  }
}

TEST(uca900, PairCheck) {
  const std::vector<Text_pair> built = {
      {"a", "a "},
      {"a", "A"},
      {"a", u({0xE1})},
      {"a" + u({0xFFFD}), "a"},
      {u({0x337F, 0x337F, 0x337F, 0x337F}) + "a", u({0x337F, 0x337F, 0x337F, 0x337F}) + "b"},
      {"A\xFFx", "a\xFFx"},
      {u({0xAC00}), u({0x1100, 0x1161})},
      {u({0x4E00}), u({0x4E01})},
      {"ch", "h"},
  };
  const std::vector<std::string> alphabet = {
      "a", "A", "b", " ", "c", "h", u({0xE1}), u({0x0300}), u({0xFFFD}), u({0x4E00}),
      u({0x1F600}), u({0xAC00}), u({0x337F}), std::string(1, '\0'), "\xFF"};
  size_t records = 0;
  for (CHARSET_INFO** entry = qn_builtin_collation_table; *entry != nullptr; ++entry) {
    const CHARSET_INFO& builtin = **entry;
    if (builtin.uca_data != &qn_uca_900_data) continue;
    ++records;
    SCOPED_TRACE(builtin.name);
    const Uca_record record(builtin.name);
    ASSERT_TRUE(record.initialised()) << record.errmsg.argument;
    std::vector<Text_pair> pairs = built;
    const auto random = charset_test::random_pairs(alphabet, 400, 6, builtin.id);
    pairs.insert(pairs.end(), random.begin(), random.end());
    const charset_test::Pair_counts counts = charset_test::check_collation_pairs(
        record.cs(), pairs, charset_test::Sort_keys::unpadded, charset_test::Like_bounds::checked);
    EXPECT_GT(counts.equal, 0u);
    EXPECT_EQ(counts.keys_compared, pairs.size());
  }
  EXPECT_EQ(records, 62u);
}

TEST(uca900, KeysOrderAsCompareDoes) {
  const std::vector<std::string> alphabet = {"a", "A", "b", " ", u({0xE1}), u({0x0300}),
                                             u({0x4E00}), u({0xAC00}), u({0xFDFA}), u({0x337F}),
                                             u({0x044F}), u({0x3042}), u({0x30A2}), "ch"};
  for (CHARSET_INFO** entry = qn_builtin_collation_table; *entry != nullptr; ++entry) {
    if ((*entry)->uca_data != &qn_uca_900_data) continue;
    SCOPED_TRACE((*entry)->name);
    const Uca_record record((*entry)->name);
    const CHARSET_INFO& cs = record.cs();
    for (const Text_pair& pair : charset_test::random_pairs(alphabet, 500, 6, cs.id)) {
      const auto made = [&cs](const std::string& text) {
        return key(cs, text, 128 * text.size() + 8, 0, 0);
      };
      const Bytes a = made(pair.a);
      const Bytes b = made(pair.b);
      if (a.size() == 128 * pair.a.size() + 8 || b.size() == 128 * pair.b.size() + 8) continue;
      EXPECT_EQ(a < b ? -1 : a > b ? 1 : 0, compare(cs, pair.a, pair.b));
    }
  }
}

// The 9.0.0 data gives U+D7A4..U+D7AF implicit weights, Perl decomposes them.
bool excluded_for_perl(uint32_t c) { return c >= 0xD7A4 && c <= 0xD7AF; }

TEST(uca900_second_source, RootCollationsAgreeWithPerl) {
  charset_test::expect_perl_agrees(ai(), "allkeys-9.0.0.txt", 34, 1, &excluded_for_perl);
  charset_test::expect_perl_agrees(as_ci(), "allkeys-9.0.0.txt", 34, 2, &excluded_for_perl);
  charset_test::expect_perl_agrees(as_cs(), "allkeys-9.0.0.txt", 34, 3, &excluded_for_perl);
}

}  // namespace
