// LIKE matching of the Unicode collations, their character equality, contraction pairs in LIKE
// bounds, and the code-point order collation utf8mb4_0900_bin.
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/hex_text.h"
#include "tests/like_bounds_check.h"
#include "tests/test_records.h"
#include "tests/uca_test_calls.h"
#include "tests/uca_test_record.h"
#include "uca/uca_collation_ops.h"

namespace {

using charset_test::builtin_record;
using charset_test::Uca_record;

// The pointer is good for as long as the string lives and is not changed; no copy is made.
const uint8_t* bytes(const std::string& text) {
  return reinterpret_cast<const uint8_t*>(text.data());
}

// Brings a comparison result to -1, 0 or 1, so that tests need not rely on its size: 7 gives 1 - 0
// = 1, and -3 gives 0 - 1 = -1.
int sign(int value) { return (value > 0) - (value < 0); }

// The answer is 0 for a match, 1 for a mismatch and -1 when the text ran out while the character
// behind a many wildcard was still being looked for. The tests compare this value itself, not just
// whether it is zero.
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
  // Each case gets a private record of its own, initialised here and released at the end of the
  // case.
  const Uca_record record(GetParam().collation);
  EXPECT_EQ(wildcmp(record.cs(), GetParam().text, GetParam().pattern), GetParam().expected)
      << GetParam().collation << " '" << GetParam().text << "' LIKE '" << GetParam().pattern
      << "'";
}

const std::string kAGrave = "\xC3\xA0";
const std::string kAAcute = "\xC3\xA1";
// Two neighbouring ideographs, U+4E00 and U+4E01, that must not match each other.
const std::string kHan1 = "\xE4\xB8\x80";
const std::string kHan2 = "\xE4\xB8\x81";

// The rows keep -1 and 1 apart: '' LIKE '%a' is -1, since the search behind the wildcard finds the
// text used up, while '' LIKE 'a%' fails before any wildcard and gives 1. 'a' LIKE 'a%_' is 1 too,
// because the '_' has no character to take. Characters are matched one against one, so 'ss' does
// not match U+00DF. A byte that cannot be decoded is a mismatch on either side, even for '_'.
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
  // Makes sure that the loop below really covers a record with four levels.
  ASSERT_EQ(ks.compare_levels, 4);
  // U+212A KELVIN SIGN has the elements of "K" at all three levels; a fourth compares equal.
  for (const CHARSET_INFO* record : {&ai, &cs, &ks}) {
    EXPECT_EQ(qn_uca_chars_differ(record, 'K', 0x212A), 0) << record->name;
    EXPECT_EQ(qn_uca_chars_differ(record, 0x4E00, 0x4E00), 0) << record->name;
    EXPECT_NE(qn_uca_chars_differ(record, 0x4E00, 0x4E01), 0) << record->name;
    EXPECT_NE(qn_uca_chars_differ(record, 'a', 'b'), 0) << record->name;
  }
  // Case counts at the third level, so the record that compares fewer levels sees no difference
  // here, and the other two do.
  EXPECT_EQ(qn_uca_chars_differ(&ai, 'k', 'K'), 0);
  EXPECT_NE(qn_uca_chars_differ(&cs, 'k', 'K'), 0);
  EXPECT_NE(qn_uca_chars_differ(&ks, 'k', 'K'), 0);
  // U+00C6 has a primary-ignorable middle element; U+00E6 differs from it at the third level.
  EXPECT_EQ(qn_uca_chars_differ(&ai, 0xC6, 0xE6), 0);
  EXPECT_NE(qn_uca_chars_differ(&cs, 0xC6, 0xE6), 0);
  EXPECT_NE(qn_uca_chars_differ(&ai, 0xC6, 'a'), 0);
  // A copy, so that changing the level count does not touch the built-in record shared with other
  // tests.
  CHARSET_INFO no_levels = ai;
  no_levels.compare_levels = 0;
  EXPECT_EQ(qn_uca_chars_differ(&no_levels, 'a', 'A'), 0);
  EXPECT_NE(qn_uca_chars_differ(&no_levels, 'a', 'b'), 0);  // the first primaries still count
  // 4.0.0 and 5.2.0: the weight lists, within each slot.
  const Uca_record unicode("utf8mb4_unicode_ci");
  EXPECT_EQ(qn_uca_chars_differ(&unicode.cs(), 'a', 0xC0), 0);
  // U+00DF weighs as two s, so its list goes on where that of a single s has ended.
  EXPECT_NE(qn_uca_chars_differ(&unicode.cs(), 0xDF, 's'), 0);
  EXPECT_NE(qn_uca_chars_differ(&unicode.cs(), 'a', 0x10000), 0);
  EXPECT_EQ(qn_uca_chars_differ(&unicode.cs(), 0x10000, 0x10000), 0);
}

// The pattern has 401 many wildcards, more than the 256 levels that unbounded_level below allows.
// Going too deep is answered with -1 there as well, not with a mismatch.
TEST(uca_wildcard, ThePatternDepthIsLimited) {
  const Uca_record record("utf8mb4_unicode_ci");
  std::string pattern;
  for (int i = 0; i < 400; ++i) pattern += "%a";
  pattern += "%b";
  const std::string text(400, 'a');
  EXPECT_EQ(wildcmp(record.cs(), text, pattern), -1);
}

// The matcher as it was before the search was bounded: it tries the rest of the pattern after
// every start of every many wildcard. The bounded one must give the same answers.
int unbounded_level(const CHARSET_INFO& cs, const char* text, const char* text_end,
                    const char* pattern, const char* pattern_end, int level) {
  // -1 and not 1: the callers stop at any result of 0 or below, so this ends the whole search at
  // once instead of sending each level on to its next start.
  if (level > 256) return -1;
  if (pattern == pattern_end) return text == text_end ? 0 : 1;
  // Moves the pointer only when a character was decoded. At the end of the range and at a
  // malformed or cut character it answers false and leaves the pointer alone.
  const auto read = [&cs](const char** p, const char* end, uint64_t* code) {
    const int used = cs.charset_ops->decode_char(&cs, code, reinterpret_cast<const uint8_t*>(*p),
                                                 reinterpret_cast<const uint8_t*>(end));
    if (used <= 0) return false;
    *p += used;
    return true;
  };
  uint64_t w = 0;
  uint64_t s = 0;
  // Matches the part in front of the first '%', where each pattern character has exactly one text
  // character to answer to. No search is needed, so any difference is final.
  for (;;) {
    if (!read(&pattern, pattern_end, &w)) return 1;
    if (w == '%') break;
    // An escape makes the next character a literal, even '%' or '_'. A backslash that ends the
    // pattern has nothing to escape and stands for itself.
    const bool literal = w == '\\' && pattern != pattern_end;
    if (literal && !read(&pattern, pattern_end, &w)) return 1;
    if (!read(&text, text_end, &s)) return 1;
    // A plain '_' takes whatever character was decoded; an escaped one is compared like any other.
    if ((literal || w != '_') && qn_uca_chars_differ(&cs, s, w) != 0) return 1;
    // Has to be checked before the next round, where reading from an exhausted pattern would count
    // as a mismatch.
    if (pattern == pattern_end) return text == text_end ? 0 : 1;
  }
  // Takes the whole run of wildcards together: another '%' adds nothing, and each '_' uses up one
  // character. "%_%_" therefore needs at least two characters, and "a" fails at the second '_'.
  for (;;) {
    // A pattern that ends in the run accepts the rest of the text without decoding it.
    if (pattern == pattern_end) return 0;
    if (!read(&pattern, pattern_end, &w)) return 1;
    if (w == '%') continue;
    if (w != '_') break;
    if (!read(&text, text_end, &s)) return 1;
  }
  // A character still has to be found and there is no text left, which tells the levels above that
  // a later start cannot help either.
  if (text == text_end) return -1;
  if (w == '\\' && pattern != pattern_end && !read(&pattern, pattern_end, &w)) return 1;
  // Tries each text character equal to w as the start for the rest of the pattern. For 'abcbc'
  // LIKE '%b_' the first b leaves "cbc" for "_", which is a mismatch; the second leaves "c", and
  // the answer is 0.
  while (text != text_end) {
    // An undecodable byte ends the search with 1, not with the -1 of a text that ran out.
    if (!read(&text, text_end, &s)) return 1;
    if (qn_uca_chars_differ(&cs, s, w) != 0) continue;
    const int rest = unbounded_level(cs, text, text_end, pattern, pattern_end, level + 1);
    // 0 is a match, and -1 says that the text ran out further down, where a later start would have
    // even less of it. Just a plain mismatch, 1, is worth another start.
    if (rest <= 0) return rest;
  }
  return -1;
}

int unbounded(const CHARSET_INFO& cs, const std::string& text, const std::string& pattern) {
  // Counting starts at 1, so the limit of 256 includes this outermost call.
  return unbounded_level(cs, text.data(), text.data() + text.size(), pattern.data(),
                         pattern.data() + pattern.size(), 1);
}

// Turns two digits at a time into one byte, "5f" into '_'. A single digit left at the end is
// dropped. Hex keeps the zero bytes, at which a string built from a plain literal would end.
std::string from_hex(const std::string& hex) {
  std::string out;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) {
    out += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  }
  return out;
}

// The fuzz input that made the matcher backtrack for minutes: U+0000 and U+0011 weigh nothing,
// so they equal every character and every position starts every many wildcard; the text ends
// in an undecodable byte.
const std::string kBacktrackPattern =
    from_hex("255f0005251b255f005f0005251b255f1111111111111111111111");
const std::string kBacktrackTail =
    from_hex("000000000000000000003a00000000000000560005251b255f0000002a00000000000592");

TEST(uca_wildcard, ManyWildcardsOverWeightlessCharactersFinish) {
  const Uca_record record("utf8mb4_swedish_ci");
  ASSERT_TRUE(record.initialised());
  // Short texts, where the unbounded search finishes too.
  for (size_t run = 0; run <= 12; ++run) {
    const std::string text = std::string(run, '\x11') + kBacktrackTail;
    // Stops before the end of the tail, so this text lacks the undecodable byte and the search can
    // run out of text instead.
    const std::string cut = std::string(run, '\x11') + kBacktrackTail.substr(0, 20);
    for (const std::string& t : {text, cut, std::string(run, '\x11')}) {
      EXPECT_EQ(wildcmp(record.cs(), t, kBacktrackPattern),
                unbounded(record.cs(), t, kBacktrackPattern))
          << charset_test::hex(t);
    }
  }
  // Confirms the answer 1 at a length the unbounded search can still manage; the long runs below
  // are then held against this number and not against a second search.
  EXPECT_EQ(unbounded(record.cs(), std::string(8, '\x11') + kBacktrackTail, kBacktrackPattern), 1);
  // The fuzz input itself has 112 weightless characters before the tail; longer runs too.
  for (const size_t run : {112, 200, 2000}) {
    const std::string text = std::string(run, '\x11') + kBacktrackTail;
    EXPECT_EQ(wildcmp(record.cs(), text, kBacktrackPattern), 1) << run;
    // Without the tail all of the text equals whatever the pattern asks for, so the same pattern
    // matches.
    EXPECT_EQ(wildcmp(record.cs(), std::string(run, '\x11'), kBacktrackPattern), 0) << run;
  }
}

TEST(uca_wildcard, BoundedSearchKeepsEveryAnswer) {
  // Mixes several many wildcards with '_', escapes, a closing backslash, an undecodable byte and
  // weightless characters. The pattern with zero bytes is given with its length, since it would
  // otherwise end at the first of them.
  const std::vector<std::string> patterns = {
      "%a%b%",        "%a%a%a%b", "%_a%_b%_", "%a_%_a%",   "a%b%a%b",
      "%%a%%",        "%_%_%_",   "_%a%_",    "%a%\\%%",   "%\\_%a_",
      "%a%b",         "%b%a%a%",  "%ab%ba%",  "%a_b%b_a%", "%\xC3\xA0%a%",
      "%s%\xC3\x9F%", "%a%\xFF%", "%a%b\\",   "%\x11%a%",  std::string("%\0%a%\0_", 8),
      "a%%_%b_",      "%__%a__%"};
  // The order matters: the first four entries are the ones picked most often below. There have to
  // be at least 12, since pick - 12 goes up to 11.
  const std::vector<std::string> letters = {"a",    "A",        "b", "B", "\xC3\xA0",
                                            "s",    "\xC3\x9F", "%", "_", std::string(1, '\0'),
                                            "\x11", "\xFF"};
  // The fixed seed gives the same texts in each run. The generator is shared by all collations, so
  // a round depends on all the draws before it.
  std::mt19937 random(20261227);
  for (const char* name : {"utf8mb4_unicode_ci", "utf8mb4_unicode_520_ci", "utf8mb4_swedish_ci",
                           "utf8mb4_0900_ai_ci", "utf8mb4_0900_as_cs"}) {
    const Uca_record record(name);
    ASSERT_TRUE(record.initialised()) << name;
    for (int round = 0; round < 300; ++round) {
      std::string text;
      // 0 to 13 characters, so the empty text turns up too.
      const int length = static_cast<int>(random() % 14);
      for (int i = 0; i < length; ++i) {
        // Mostly a and b, so that many starts are tried.
        const unsigned pick = random() % 24;
        // Half of the 24 picks go to the first four letters and the other half are spread over all
        // 12, which gives a, A, b and B together 16 of 24.
        text += pick < 12 ? letters[pick % 4] : letters[pick - 12];
      }
      std::string made;
      const int made_length = static_cast<int>(random() % 8);
      // Draws from seven characters, of which '%' is there twice. The escape may come last or
      // stand before any other character.
      for (int i = 0; i < made_length; ++i) made += "%%_ab\\A"[random() % 7];
      for (const std::string& pattern : patterns) {
        EXPECT_EQ(wildcmp(record.cs(), text, pattern), unbounded(record.cs(), text, pattern))
            << name << " " << charset_test::hex(text) << "LIKE " << charset_test::hex(pattern);
      }
      EXPECT_EQ(wildcmp(record.cs(), text, made), unbounded(record.cs(), text, made))
          << name << " " << charset_test::hex(text) << "LIKE " << charset_test::hex(made);
    }
  }
}

TEST(uca_wildcard, PairContractions) {
  const Uca_record tailored("utf8mb4_unicode_ci", "&c < ch");
  ASSERT_TRUE(tailored.initialised());
  const QN_UCA_DATA* uca = tailored.cs().uca_data;
  // The pair is found in the tailored copy alone: the plain record of the same collation, further
  // down, has no entry for it.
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
  // The texts hold a contraction whole, broken off, or followed by more. With "&D<dz &DZ<dzs" the
  // shorter contraction is also the start of the longer one, so a cut behind "dz" may still split
  // "dzs".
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
    // The rows are written in UTF-8, so the texts are first brought into the charset of the
    // collation; the rule text is passed as it stands.
    for (const std::string& text : row.texts) texts.push_back(charset_test::recode(record.cs(), text));
    EXPECT_GT(charset_test::check_like_bounds(record.cs(), texts), 0u);
  }
}

// Cutting a prefix before one contraction may leave it ending in another: under these rules
// 'dzs%' loses its 's' (which opens 'sz'), and then 'dz' (which opens 'dzs'), in every form.
TEST(uca_wildcard, LikeBoundsCutUntilNoContractionIsOpen) {
  const char* rules = "&D<dz &DZ<dzs &S<sz";
  // The s that ends one contraction can open the next, so in "adzszszszsz" a single cut may lead
  // to another and that to a third.
  const std::vector<std::string> texts = {"dzsa", "dzsz", "adzszszszsz", "szdzszdzs"};
  // The same rules over one-byte and two-byte forms of the letters, and over the 9.0.0 weights.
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
  // The pointers are taken from the strings for the length of the call, and the result is cut down
  // to its sign.
  const auto compare_pad = [&cs](const std::string& a, const std::string& b) {
    return sign(cs.collation_ops->compare_pad(&cs, bytes(a), a.size(), bytes(b), b.size()));
  };
  EXPECT_EQ(compare_pad("a", "b"), -1);
  // Characters of one, two and four bytes in ascending order; in UTF-8 the order of the bytes is
  // also that of the code points.
  EXPECT_EQ(compare_pad("b", "\xC3\xA9"), -1);
  EXPECT_EQ(compare_pad("\xC3\xA9", "\xF0\x9F\x98\x80"), -1);
  // Trailing blanks count in this collation, so the shorter text comes first although the slot is
  // the padding one.
  EXPECT_EQ(compare_pad("a", "a "), -1);
  EXPECT_EQ(compare_pad("a ", "a"), 1);
  EXPECT_EQ(compare_pad("ab", "ab"), 0);
  EXPECT_EQ(cs.pad_mode, QN_NO_PAD);
  // With no init slot the built-in record can be used directly, without the private copy the other
  // tests make.
  EXPECT_EQ(cs.collation_ops->init, nullptr);
}

TEST(uca_wildcard, Utf8mb4BinSortKeys) {
  const CHARSET_INFO& cs = builtin_record("utf8mb4_0900_bin");
  const std::string text = "ab";
  // Filled with a value the key does not contain, so that bytes left alone can be told from bytes
  // written.
  uint8_t key[4] = {0xEE, 0xEE, 0xEE, 0xEE};
  // The text gives two bytes, and the flag has the remaining two filled with zeros, so the length
  // returned is the full 4.
  EXPECT_EQ(cs.collation_ops->make_sort_key(&cs, key, 4, 2, bytes(text), 2, qn_sort_key_pad_flag),
            4u);
  EXPECT_EQ(std::vector<uint8_t>(key, key + 4), (std::vector<uint8_t>{0x61, 0x62, 0x00, 0x00}));
  uint8_t short_key[1] = {0xEE};
  // One byte of room cuts the key after 'a'; the length returned is what was written, not what the
  // whole key would need.
  EXPECT_EQ(cs.collation_ops->make_sort_key(&cs, short_key, 1, 2, bytes(text), 2, 0), 1u);
  EXPECT_EQ(short_key[0], 0x61);
  uint8_t unpadded[4] = {0xEE, 0xEE, 0xEE, 0xEE};
  // Without the flag the key ends at its 2 bytes, and the one behind them still has its old value.
  EXPECT_EQ(cs.collation_ops->make_sort_key(&cs, unpadded, 4, 2, bytes(text), 2, 0), 2u);
  EXPECT_EQ(unpadded[2], 0xEE);
}

}  // namespace
