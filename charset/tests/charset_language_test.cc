// The language-specific single-byte collations: latin1_german2_ci, latin2_czech_cs and
// cp1250_czech_cs, and what all four (tis620_thai_ci too) share: the registry, wildcard matching
// and the pair contracts of hash and sort keys.
#include <initializer_list>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "catalogue/charset_ops_tables.h"
#include "records/charset_state.h"
#include "records/wildcard_depth.h"
#include "tests/collation_pair_check.h"
#include "tests/language_collations.h"
#include "tests/like_bounds_check.h"

namespace {

using charset_test::compare;
using charset_test::compare_pad;
using charset_test::encoded;
using charset_test::expect_ascending;
using charset_test::hash;
using charset_test::sort_key;
using charset_test::wildcmp;
using namespace std::string_literals;

// Pins the order, keys, hashes and pattern handling of the language collations, mostly as tables
// of texts with expected results. The German and the two Czech collations each get exact weights
// first, because their rules differ: letters that expand, the contraction ch, and two or four
// passes over the text. Later tests run all four collations, Thai included, through shared checks
// on wildcard matching, LIKE bounds and random pairs. A changed weight therefore tends to show
// twice, in an exact row and in a general contract.
std::string byte(unsigned value) { return std::string(1, static_cast<char>(value)); }

// What one like_bounds call yields: the least and greatest key for a pattern, the two lengths it
// reports, and its return value as unusable.
struct Bounds {
  std::string min;
  std::string max;
  size_t min_length;
  size_t max_length;
  bool unusable;
};

Bounds like_bounds(const CHARSET_INFO& cs, std::string_view pattern, size_t result_length) {
  // The question marks and the 99s are filler that the call has to overwrite, so a byte or length
  // left unset shows up in the comparisons.
  Bounds b{std::string(result_length, '?'), std::string(result_length, '?'), 99, 99, false};
  b.unusable = cs.collation_ops->like_bounds(&cs, pattern.data(), pattern.size(), '\\', '_', '%',
                                             result_length, b.min.data(), b.max.data(),
                                             &b.min_length, &b.max_length);
  return b;
}

// The sort key of one pass alone (level bit 1 << pass).
std::string pass_key(const CHARSET_INFO& cs, std::string_view text, int pass) {
  // Room for 64 bytes keeps the short texts used here from being cut. Pass 2, for example, asks
  // for level bit 4.
  return sort_key(cs, text, 64, 0, 1u << pass);
}

TEST_F(charset_language, RegistryHandsOutTheFourCollationsReady) {
  const struct {
    const char* name;
    const QN_COLLATION_OPS* ops;
  } rows[] = {
      {"latin1_german2_ci", &qn_collation_ops_latin1_german2_ci},
      {"latin2_czech_cs", &qn_collation_ops_latin2_czech_cs},
      {"cp1250_czech_cs", &qn_collation_ops_cp1250_czech_cs},
      {"tis620_thai_ci", &qn_collation_ops_tis620_thai_ci},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const CHARSET_INFO& cs = record(row.name);
    // Each record must carry the table of its own collation, be marked ready and have its weight
    // map in place before a test uses it.
    EXPECT_EQ(cs.collation_ops, row.ops);
    EXPECT_NE(quarn::charset::state_bits(cs) & CS_STATE_READY, 0u);
    EXPECT_NE(cs.collation_map, nullptr);
  }
}

// Umlauts and sharp s weigh as two letters, while an accent such as that of é is dropped. The two
// result columns differ where one text goes on after the other: without padding the longer text is
// greater, with padding its rest is compared with spaces. So "a\t" against "a" gives 1, then -1,
// as a tab (9) is below a space (32).
TEST_F(charset_language, GermanExpandsUmlautsAndSharpS) {
  const CHARSET_INFO& cs = record("latin1_german2_ci");
  const auto l = [&cs](std::u32string_view text) { return encoded(cs, text); };
  const struct {
    std::string a;
    std::string b;
    int compare;
    int compare_pad;
  } rows[] = {
      {l(U"Ä"), "AE", 0, 0},
      {l(U"ä"), "ae", 0, 0},
      {l(U"ß"), "SS", 0, 0},
      {l(U"Straße"), "STRASSE", 0, 0},
      {l(U"Öl"), "oel", 0, 0},
      {l(U"é"), "E", 0, 0},
      {l(U"Ä"), "A", 1, 1},
      {"A", l(U"Ä"), -1, -1},  // the shorter text ends while the other owes its E
      {l(U"Ä "), "AE", 1, 0},
      {"a", "a  ", -1, 0},
      {"a\t", "a", 1, -1},  // a tab is below the space
      {l(U"Ä\x01"), "AE", 1, -1},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.a + " / " + row.b);
    EXPECT_EQ(compare(cs, row.a, row.b), row.compare);
    // Swapping the texts must flip the sign, which also tests the expansion on the other side of
    // the comparison.
    EXPECT_EQ(compare(cs, row.b, row.a), -row.compare);
    EXPECT_EQ(compare_pad(cs, row.a, row.b), row.compare_pad);
    EXPECT_EQ(compare_pad(cs, row.b, row.a), -row.compare_pad);
  }
  // Ö weighs as OE, so it falls after O and before P. Ä as AE likewise falls between AD and AF.
  expect_ascending(cs, {"O", l(U"Ö"), "P"});
  expect_ascending(cs, {"AD", l(U"Ä"), "AF"});

  // With the prefix flag a text whose weights begin with all of b's is equal.
  EXPECT_EQ(compare(cs, "AE", l(U"Ä"), true), 0);
  EXPECT_EQ(compare(cs, l(U"Äb"), "AE", true), 0);
  // The flag excuses only a longer first text: here it is the second that still has a weight, so
  // the first stays smaller.
  EXPECT_EQ(compare(cs, "A", l(U"Ä"), true), -1);
}

// The numbers after the text are the room in bytes and the count of weights wanted. A letter that
// expands uses up one weight of the count but writes two bytes.
TEST_F(charset_language, GermanSortKeysAndHashFollowTheExpansions) {
  const CHARSET_INFO& cs = record("latin1_german2_ci");
  const std::string a_umlaut = encoded(cs, U"Ä");
  EXPECT_EQ(sort_key(cs, a_umlaut, 8, 1), "AE");
  EXPECT_EQ(sort_key(cs, encoded(cs, U"ß"), 8, 1), "SS");
  EXPECT_EQ(sort_key(cs, encoded(cs, U"äb"), 8, 4), "AEB  ");  // one weight owed per byte
  // Ä takes the single weight wanted and still writes both its bytes; b gets no turn.
  EXPECT_EQ(sort_key(cs, encoded(cs, U"äb"), 8, 1), "AE");
  // The room wins over the expansion: with one byte the key stops after the A.
  EXPECT_EQ(sort_key(cs, a_umlaut, 1, 1), "A");
  // The pad flag fills all the room with spaces, though only one weight was asked for.
  EXPECT_EQ(sort_key(cs, "a", 4, 1, qn_sort_key_pad_flag), "A   ");

  // Per byte: nr1 ^= main * (nr2 + (nr1 & 63)) + (nr1 << 8); a letter that expands mixes its
  // second weight in the same way with nr2 three higher, and nr2 grows by 6 instead of 3.
  uint64_t nr1 = 1;
  uint64_t nr2 = 4;
  // The first step gives 1 ^ (65 * 5 + 256) = 580.
  nr1 ^= ('A' * (nr2 + (nr1 & 63))) + (nr1 << 8);
  // With 580 & 63 = 4 the factor is 4 + 4 + 3 = 11, so this gives 580 ^ (69 * 11 + 148480) =
  // 148659. Plain "AE" reaches the same state, since its second letter meets nr2 at 7 and leaves
  // it at 10.
  nr1 ^= ('E' * ((nr1 & 63) + nr2 + 3)) + (nr1 << 8);
  nr2 += 6;
  EXPECT_EQ(hash(cs, a_umlaut), std::make_pair(nr1, nr2));
  EXPECT_EQ(hash(cs, "AE"), hash(cs, a_umlaut));
  // Trailing spaces must not enter the hash, because the padded comparison ignores them. A
  // trailing tab counts there and so changes the hash.
  EXPECT_EQ(hash(cs, encoded(cs, U"ä   ")), hash(cs, a_umlaut));
  EXPECT_EQ(hash(cs, encoded(cs, U"ß")), hash(cs, "ss"));
  EXPECT_NE(hash(cs, a_umlaut), hash(cs, "A"));
  EXPECT_NE(hash(cs, "a\t"), hash(cs, "a"));
}

// Search and wildcards go byte by byte and never expand: Ä matches ä but not AE, although compare
// calls those equal. Accents without an expansion still fold, so Á matches a.
TEST_F(charset_language, GermanMatchingWeighsUmlautsAsLettersOfTheirOwn) {
  const CHARSET_INFO& cs = record("latin1_german2_ci");
  const std::string apple = encoded(cs, U"Äpfel");
  const QN_COLLATION_OPS& ops = *cs.collation_ops;
  QN_SUBSTRING_MATCH match{99, 99};
  EXPECT_EQ(ops.find_substring(&cs, apple.data(), apple.size(), "AE", 2, &match, 1), 0u);
  const std::string needle = encoded(cs, U"äPF");
  // The result 1 means found, and the offset must replace the 99 set above.
  EXPECT_EQ(
      ops.find_substring(&cs, apple.data(), apple.size(), needle.data(), needle.size(), &match, 1),
      1u);
  EXPECT_EQ(match.byte_offset, 0u);
  EXPECT_EQ(wildcmp(cs, encoded(cs, U"äpfel"), encoded(cs, U"Ä%")), 0);
  EXPECT_EQ(wildcmp(cs, "AEpfel", encoded(cs, U"Ä%")), 1);
  EXPECT_EQ(wildcmp(cs, "Apfel", encoded(cs, U"Ä%")), 1);
  EXPECT_EQ(wildcmp(cs, encoded(cs, U"Ápfel"), "a%"), 0);

  const Bounds b = like_bounds(cs, "a_%", 4);
  // From the first wildcard on, the minimum is filled with zero bytes and the maximum with 0xF7.
  // The s suffix keeps those zero bytes in the expected string.
  EXPECT_EQ(b.min, "a\0\0\0"s);
  EXPECT_EQ(b.max, "a\xF7\xF7\xF7");  // ÷ has the greatest weight
  // Equal texts are not interchangeable here: Ä equals AE, yet "AEpfel" does not match the pattern
  // Ä%.
  EXPECT_FALSE(ops.can_propagate(&cs, charset_test::u8("a"), 1));
}

// ch is one letter between h and i, č sorts after all of c, and digits follow the letters. Lower
// case comes before upper case, and that is decided only after the base letters and accents, so
// "ch", "Ch" and "CH" stay together.
TEST_F(charset_language, Latin2CzechOrder) {
  const CHARSET_INFO& cs = record("latin2_czech_cs");
  const auto l = [&cs](std::u32string_view text) { return encoded(cs, text); };
  expect_ascending(cs, {"h", "hz", "ch", "cha", "i"});
  expect_ascending(cs, {"c", "cz", l(U"č"), "d"});
  expect_ascending(cs, {"a", "A", l(U"á"), l(U"Á"), l(U"ä"), "b"});
  expect_ascending(cs, {"ch", "Ch", "CH", "i"});
  expect_ascending(cs, {"s", l(U"š"), "t", l(U"ž"), "0", "9"});
  expect_ascending(cs, {"ab", "a-b", "abc"});

  // a-b and ab differ only in pass 3.
  EXPECT_EQ(sort_key(cs, "a-b", 64, 0, 0x7), sort_key(cs, "ab", 64, 0, 0x7));
  // The mask 0x7 selects passes 0 to 2 and 0x8 selects pass 3, where the hyphen has a weight.
  EXPECT_NE(sort_key(cs, "a-b", 64, 0, 0x8), sort_key(cs, "ab", 64, 0, 0x8));
  // Trailing spaces do not count, even without padding.
  EXPECT_EQ(compare(cs, "ab", "ab   "), 0);
  EXPECT_EQ(compare_pad(cs, "ab", "ab   "), 0);
  EXPECT_EQ(compare(cs, "abc", "ab", true), 0);
  EXPECT_EQ(compare(cs, "abc", "ab"), 1);

  // The weights of ch in the four passes are 12, 25, 47 and 47. A 1 closes each of the first three
  // passes and a 0 closes the last.
  EXPECT_EQ(sort_key(cs, "ch", 64, 0), "\x0C\x01\x19\x01\x2F\x01\x2F\x00"s);
  // The complete key has 8 bytes, so the pad flag adds two spaces after the closing 0.
  EXPECT_EQ(sort_key(cs, "ch", 10, 0, qn_sort_key_pad_flag), "\x0C\x01\x19\x01\x2F\x01\x2F\x00  "s);
  EXPECT_EQ(sort_key(cs, "ch", 3, 0), "\x0C\x01\x19");
  // Four passes with up to one weight per byte and one closing byte each: 4 * (5 + 1) = 24.
  EXPECT_EQ(cs.collation_ops->sort_key_length(&cs, 5), 24u);
}

TEST_F(charset_language, Latin2CzechWeighsEachWordAtPassesZeroAndOneFirst) {
  const CHARSET_INFO& cs = record("latin2_czech_cs");
  // a at passes 0 and 1, then b at passes 0 and 1, then passes 2 and 3 over the whole text.
  EXPECT_EQ(sort_key(cs, "a b", 64, 0),
            "\x03\x02\x03\x02\x04\x01\x09\x01\x03\x02\x0F\x01\x03\x02\x0F\x00"s);
  EXPECT_EQ(sort_key(cs, "ab", 64, 0), "\x03\x04\x01\x03\x09\x01\x03\x0F\x01\x03\x0F\x00"s);
  // The second key bytes decide: 2 for the space against 4 for the b.
  EXPECT_EQ(compare_pad(cs, "a b", "ab"), -1);
  // A run of spaces weighs once in passes 0 to 2, once for each space in pass 3.
  EXPECT_EQ(pass_key(cs, "a  b", 2), "\x03\x02\x0F\x01"s);
  // Both spaces show up as a 2, so texts that differ only in the length of a gap still get
  // different keys.
  EXPECT_EQ(pass_key(cs, "a  b", 3), "\x03\x02\x02\x0F\x00"s);
}

// The weights are written in decimal, one per pass. The expected key is the weight, or nothing for
// 0, plus the closing byte: the hyphen gives just \x01 in passes 0 to 2 and \xB2\x00 in pass 3.
TEST_F(charset_language, Latin2CzechTellingRows) {
  const CHARSET_INFO& cs = record("latin2_czech_cs");
  const struct {
    std::u32string text;
    int weights[4];  // 0: ignored in that pass
  } rows[] = {
      {U"a", {3, 3, 3, 3}},      {U"A", {3, 3, 4, 4}},       {U"á", {3, 4, 5, 5}},
      {U"ä", {3, 6, 9, 9}},      {U"b", {4, 9, 15, 15}},     {U"č", {6, 11, 19, 19}},
      {U"h", {11, 24, 45, 45}},  {U"i", {13, 26, 50, 50}},   {U"s", {25, 49, 96, 96}},
      {U"š", {26, 50, 98, 98}},  {U"0", {35, 70, 138, 138}}, {U"9", {44, 79, 147, 147}},
      {U"-", {0, 0, 0, 178}},    {U"c", {5, 10, 17, 17}},    {U"C", {5, 10, 18, 18}},
      {U"ch", {12, 25, 47, 47}}, {U"Ch", {12, 25, 48, 48}},  {U"CH", {12, 25, 49, 49}},
  };
  for (const auto& row : rows) {
    const std::string text = encoded(cs, row.text);
    SCOPED_TRACE(text);
    for (int pass = 0; pass < 4; ++pass) {
      std::string want;
      if (row.weights[pass] != 0) want += static_cast<char>(row.weights[pass]);
      want += pass < 3 ? '\x01' : '\x00';
      EXPECT_EQ(pass_key(cs, text, pass), want) << "pass " << pass;
    }
  }

  // 112 bytes weigh in pass 3 alone: between two letters they leave passes 0 to 2 as they are.
  int pass_three_only = 0;
  for (unsigned b = 0; b < 256; ++b) {
    const std::string text = "a" + byte(b) + "a";
    bool ignored = true;
    // The letter a weighs 3 in each of these passes, so an ignored byte leaves exactly two 3s and
    // the closing 1. Having a letter on both sides keeps a space from being dropped as a trailing
    // one.
    for (int pass = 0; pass < 3; ++pass) ignored &= pass_key(cs, text, pass) == "\x03\x03\x01";
    pass_three_only += ignored;
  }
  EXPECT_EQ(pass_three_only, 112);
}

// Groups the bytes by their pass 3 weight, so that two bytes the last pass cannot tell apart land
// in one list.
TEST_F(charset_language, Latin2CzechPassThreeTellsBytesApart) {
  const CHARSET_INFO& cs = record("latin2_czech_cs");
  std::map<int, std::vector<unsigned>> bytes_of_weight;
  for (unsigned b = 0; b < 256; ++b) {
    // A lone space is a trailing space and would give a key without a weight.
    if (b == ' ') continue;
    const std::string key = pass_key(cs, byte(b), 3);
    ASSERT_EQ(key.size(), 2u) << b;
    ASSERT_EQ(key[1], '\0');
    bytes_of_weight[static_cast<unsigned char>(key[0])].push_back(b);
  }
  for (const std::string_view contraction : {"ch", "Ch", "CH"}) {
    // 0x100 is no byte value, so a contraction that shared a weight with a byte would spoil the
    // list comparison below.
    bytes_of_weight[static_cast<unsigned char>(pass_key(cs, contraction, 3)[0])].push_back(0x100);
  }
  // The weights 0, 1 and 2 are taken: 0 closes the key, 1 closes a pass and 2 is the space. A byte
  // that weighed 0 or 1 would read as the end of a pass.
  EXPECT_EQ(bytes_of_weight.count(0), 0u);
  EXPECT_EQ(bytes_of_weight.count(1), 0u);
  EXPECT_EQ(bytes_of_weight.count(2), 0u);  // only the space weighs as a space
  for (const auto& [weight, bytes] : bytes_of_weight) {
    if (bytes.size() == 1) continue;
    // The one weight that 255 bytes cannot each have: seven C1 control bytes share it.
    EXPECT_EQ(bytes, (std::vector<unsigned>{0x80, 0x81, 0x82, 0x83, 0x84, 0x85, 0x86}));
  }
  // Seven of the 255 bytes share one weight, which costs six, and the three contractions add their
  // own: 252 weights.
  EXPECT_EQ(bytes_of_weight.size(), 255u - 6u + 3u);
  EXPECT_EQ(compare_pad(cs, "a\x80", "a\x86"), 0);
  EXPECT_EQ(hash(cs, "a\x80"), hash(cs, "a\x86"));

  // The tab is a space in passes 0 to 2 only: at the end it still counts.
  EXPECT_EQ(sort_key(cs, "a\tb", 64, 0, 0x7), sort_key(cs, "a b", 64, 0, 0x7));
  EXPECT_EQ(sort_key(cs, "a\t", 64, 0, 0x7), sort_key(cs, "a", 64, 0, 0x7));
  // Pass 3 sees the tab, so padding does not hide it. It sorts above the end of the text, unlike
  // in the German collation.
  EXPECT_EQ(compare_pad(cs, "a\t", "a"), 1);
  EXPECT_NE(compare_pad(cs, "a\tb", "a b"), 0);
}

// Only a literal prefix whose weights are certain is kept. It ends at a wildcard, a space or a c;
// the rest is filled with spaces in the minimum and with 9, the heaviest of the digits and
// letters, in the maximum. "abcdefgh" thus keeps just "ab", while "xyzuvwst" has nothing to stop
// it and is cut at six bytes.
TEST_F(charset_language, Latin2CzechLikeBounds) {
  const CHARSET_INFO& cs = record("latin2_czech_cs");
  const struct {
    std::string pattern;
    std::string min;
    std::string max;
  } rows[] = {
      {"ab%", "ab    ", "ab9999"},
      {"a-b%", "ab    ", "ab9999"},  // what pass 0 ignores is left out
      {"ac%", "a     ", "a99999"},   // c may begin ch
      {"a b", "a     ", "a99999"},
      {"a\\%b", "a%b   ", "a%b999"},
      {"abcdefgh", "ab    ", "ab9999"},
      {"xyzuvwst", "xyzuvw", "xyzuvw"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.pattern);
    const Bounds b = like_bounds(cs, row.pattern, 6);
    EXPECT_EQ(b.min, row.min);
    EXPECT_EQ(b.max, row.max);
    // Both lengths are the full result length, however short the kept prefix is.
    EXPECT_EQ(b.min_length, 6u);
    EXPECT_EQ(b.max_length, 6u);
    EXPECT_FALSE(b.unusable);
  }
}

// Unlike the latin2 collation this one has two passes and puts upper case first, and a trailing
// space counts unless the comparison pads.
TEST_F(charset_language, Cp1250CzechOrder) {
  const CHARSET_INFO& cs = record("cp1250_czech_cs");
  const auto l = [&cs](std::u32string_view text) { return encoded(cs, text); };
  expect_ascending(cs, {"h", "hz", "CH", "Ch", "ch", "cha", "i"});
  expect_ascending(cs, {"c", "cz", l(U"č"), "d"});
  expect_ascending(cs, {"A", "a", l(U"Á"), l(U"á"), "b"});
  expect_ascending(cs, {"s", l(U"š"), "t", l(U"ž")});
  expect_ascending(cs, {"a", "a b", "ab"});
  EXPECT_EQ(compare(cs, "ab", "ab "), -1);
  EXPECT_EQ(compare_pad(cs, "ab", "ab "), 0);
  EXPECT_EQ(compare(cs, "abc", "ab", true), 0);

  // Pass 1: the base letters, case aside; pass 2: case and accents, upper case first.
  const struct {
    std::string text;
    std::string pass1;
    std::string pass2;
  } rows[] = {
      {"a", "\xA4", "\x02"},  {"A", "\xA4", "\x01"},
      {"b", "\xA5", "\x02"},  {"d", "\xA8", "\x02"},
      {"h", "\xAC", "\x02"},  {"ch", "\xAD", "\x03"},
      {"Ch", "\xAD", "\x02"}, {"CH", "\xAD", "\x01"},
      {"c", "\xA6", "\x02"},  {"C", "\xA6", "\x01"},
      {"i", "\xAE", "\x02"},  {"0", "\x92", "\x01"},
      {"9", "\x9B", "\x01"},  {"a b", "\xA4\x82\xA5", "\x02\x01\x02"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.text);
    // ch gives one byte per pass: 0xAD lies between h (0xAC) and i (0xAE), and 1, 2, 3 in the
    // second pass order CH, Ch, ch.
    EXPECT_EQ(pass_key(cs, row.text, 0), row.pass1);
    EXPECT_EQ(pass_key(cs, row.text, 1), row.pass2);
    // The two passes follow each other with no separator between them.
    EXPECT_EQ(sort_key(cs, row.text, 64, 0), row.pass1 + row.pass2);
  }
  // The pad flag fills with zero bytes here, not with spaces as in the other two collations above.
  EXPECT_EQ(sort_key(cs, "a", 4, 0, qn_sort_key_pad_flag), "\xA4\x02\0\0"s);
  // The full key would be A4 A5 02 02; short room cuts its tail, so the base letters survive
  // longest.
  EXPECT_EQ(sort_key(cs, "ab", 3, 0), "\xA4\xA5\x02");
  // Texts that compare_pad finds equal have one key.
  EXPECT_EQ(sort_key(cs, "a  ", 64, 0), sort_key(cs, "a", 64, 0));
}

// Compares each pair among the 256 single bytes and the three spellings of ch, 259 texts and 33411
// pairs. No two may be equal, not even control bytes, which latin2_czech_cs lets share a weight.
TEST_F(charset_language, Cp1250CzechEveryByteWeighsApart) {
  const CHARSET_INFO& cs = record("cp1250_czech_cs");
  std::vector<std::string> texts = {"ch", "Ch", "CH"};
  for (unsigned b = 0; b < 256; ++b) texts.push_back(byte(b));
  for (size_t i = 0; i < texts.size(); ++i) {
    for (size_t j = i + 1; j < texts.size(); ++j) {
      ASSERT_NE(compare_pad(cs, texts[i], texts[j]), 0) << i << " " << j;
    }
  }
}

// A c does not end the prefix here; only the maximum changes, to an i of the same case. Weights
// explain it: c is 0xA6 and ch is 0xAD, both below i at 0xAE. Longer patterns are cut to the
// result length, so "abcdefg" gives "abcde" and "abide".
TEST_F(charset_language, Cp1250CzechLikeBounds) {
  const CHARSET_INFO& cs = record("cp1250_czech_cs");
  const struct {
    std::string pattern;
    std::string min;
    std::string max;
    bool unusable;
  } rows[] = {
      // c may begin ch: i is above both; the maximum goes on with the heaviest byte, z caron.
      {"abc", "abc  ", "abi\x9E\x9E", false},      {"aC%", "aC   ", "aI\x9E\x9E\x9E", false},
      {"a\\_b", "a_b  ", "a_b\x9E\x9E", false},    {"   %", "     ", "   \x9E\x9E", true},
      {"", "     ", "\x9E\x9E\x9E\x9E\x9E", true}, {"abcdefg", "abcde", "abide", false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.pattern);
    const Bounds b = like_bounds(cs, row.pattern, 5);
    EXPECT_EQ(b.min, row.min);
    EXPECT_EQ(b.max, row.max);
    EXPECT_EQ(b.min_length, 5u);
    EXPECT_EQ(b.max_length, 5u);
    // The flag is raised for the two rows whose minimum is nothing but spaces: the empty pattern
    // and the one that starts with spaces.
    EXPECT_EQ(b.unusable, row.unusable);
  }
}

// The exact rows above fix a few bounds; this looks for texts that fall outside the bounds of
// their own prefixes. The alphabets hold what can move a bound: c with h, ignored bytes, spaces,
// control bytes and the heaviest letters.
TEST_F(charset_language, TextsLieWithinTheLikeBoundsOfTheirPrefixes) {
  const struct {
    const char* name;
    std::vector<std::string> alphabet;
    std::vector<std::string> texts;
  } rows[] = {
      {"latin2_czech_cs",
       {"a", "A", "\xE1", "b", "c", "C", "h", "H", "z", "\xBE", " ", "\t", "-", "\x01", "0", "9",
        "\xFF"},
       {"ab", "ach", "a9", "a z"}},
      {"cp1250_czech_cs",
       {"a", "A", "\xE1", "b", "c", "C", "h", "H", "i", "z", "\x9E", "\x8E", " ", "\t", "\x01", "0",
        "\xFF"},
       {"ab", "ach", "a\xFF", "cz"}},
      {"tis620_thai_ci",
       {"\xA1", "\xA2", "\xCE", "\xE0", "\xE2", "\xE4", "\xE8", "\xEC", "\xD1", "a", " ", "\x01",
        "\xFF"},
       {"\xE2\xA1", "a\xE0\xA1", "\xA1\xE8\xA2"}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const CHARSET_INFO& cs = record(row.name);
    std::vector<std::string> texts = row.texts;
    for (const auto& pair : charset_test::random_pairs(row.alphabet, 1500, 6, cs.id)) {
      // Both halves of a random pair serve as separate texts.
      texts.push_back(pair.a);
      texts.push_back(pair.b);
    }
    // There must be more checks than texts, so a helper that skipped its work could not pass.
    EXPECT_GT(charset_test::check_like_bounds(cs, texts), texts.size());
  }
}

TEST_F(charset_language, WildcardMatchingWeighsOrComparesBytes) {
  const struct {
    const char* name;
    int folded;  // "ABC" against "a%"
  } rows[] = {
      {"latin1_german2_ci", 0},
      {"latin2_czech_cs", 1},  // bytes
      {"cp1250_czech_cs", 1},  // the identity map
      {"tis620_thai_ci", 0},
  };
  // Each "%a" adds one level, so deep needs exactly as many levels as the limit names.
  const int limit = quarn::charset::kMaxWildcardDepth;
  std::string deep;
  for (int i = 0; i < limit; ++i) deep += "%a";
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const CHARSET_INFO& cs = record(row.name);
    EXPECT_EQ(wildcmp(cs, "abc", "a%"), 0);
    EXPECT_EQ(wildcmp(cs, "abc", "_b_"), 0);
    EXPECT_EQ(wildcmp(cs, "ABC", "a%"), row.folded);
    EXPECT_EQ(wildcmp(cs, "abc", "b%"), 1);
    // Beyond the shared depth limit a match is given up, not recursed into.
    EXPECT_EQ(wildcmp(cs, std::string(limit - 1, 'a'), deep.substr(2)), 0);
    // One level more than the line above: the letters would satisfy the pattern, but the answer is
    // -1, neither the 0 of a match nor the 1 of a plain mismatch.
    EXPECT_EQ(wildcmp(cs, std::string(limit, 'a'), deep), -1);
  }
}

TEST_F(charset_language, EveryCollationKeepsThePairContracts) {
  using charset_test::Sort_keys;
  using charset_test::Text_pair;
  // These pairs go to all four collations: swapped Thai bytes, a trailing tab or space, an accent,
  // and empty text against spaces only.
  const std::vector<Text_pair> common = {
      {"\xE0\xA1", "\xA1\xE0"}, {"a\t", "a"}, {"a", "\xE1"}, {"a ", "a"}, {"", "  "}};
  const struct {
    const char* name;
    std::vector<std::string> alphabet;
    std::vector<Text_pair> pairs;
    // Which forms of the sort key must agree with the comparison; the collations other than the
    // German one are held to both.
    std::vector<Sort_keys> keys;
  } rows[] = {
      {"latin1_german2_ci",
       {"a", "A", "e", "E", "\xC4", "\xE4", "\xDF", "s", "S", " ", "\t", "\x01", "\xE1", "\xFF",
        "o", "\xD6", "\\", "\xC6"},
       {{"\xC4", "AE"}, {"\xDF", "ss"}, {"\xC4 ", "AE"}, {"A\x01", "\xC4"}, {"\xC4\xC4", "AEAE"}},
       // Keys of texts whose letters expand differently compare once padded to one length.
       {Sort_keys::padded}},
      {"latin2_czech_cs",
       {"a", "A", "\xE1", "\xE4", "c", "C", "h", "H", " ", "\t", "-", "\x01", "\x80", "\x86",
        "\xE8", "0", "\xFF", "\xDF"},
       {{"ch", "CH"}, {"a\x80", "a\x86"}, {"a b", "ab"}, {"a\tb", "a b"}, {"c h", "ch"}},
       {Sort_keys::unpadded, Sort_keys::padded}},
      {"cp1250_czech_cs",
       {"a", "A", "\xE1", "c", "C", "h", "H", " ", "\t", "\x01", "\xE8", "0", "\xFF", "\x9A"},
       {{"ch", "c h"}, {"Ch", "cH"}, {"a  ", "a"}},
       {Sort_keys::unpadded, Sort_keys::padded}},
      {"tis620_thai_ci",
       {"\xA1", "\xA2", "\xE0", "\xE1", "\xE8", "\xEC", "a", "A", " ", "\t", "\0"s, "\x01", "\xD1",
        "\xFF"},
       {{"\xA1\xE8\xA2", "\xA1\xA2\xE8"},
        {"ab\0x"s, "ab\0y"s},
        {"\xA1\xE8", "\xA1\xE8 "},
        {"A\xE0\xA1", "a\xA1\xE0"}},
       {Sort_keys::unpadded, Sort_keys::padded}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const CHARSET_INFO& cs = record(row.name);
    std::vector<Text_pair> pairs = common;
    pairs.insert(pairs.end(), row.pairs.begin(), row.pairs.end());
    const auto random = charset_test::random_pairs(row.alphabet, 3000, 6, cs.id);
    pairs.insert(pairs.end(), random.begin(), random.end());
    for (const Sort_keys keys : row.keys) {
      const charset_test::Pair_counts counts = charset_test::check_collation_pairs(cs, pairs, keys);
      // Without equal pairs the rules for equal texts would go untested.
      EXPECT_GT(counts.equal, 0u);
      EXPECT_EQ(counts.keys_compared, pairs.size());  // no key is cut
    }
  }
}

}  // namespace
