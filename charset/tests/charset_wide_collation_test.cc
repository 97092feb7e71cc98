// The general and _bin collations of utf16, utf16le, utf32 and ucs2.
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/collation_pair_check.h"
#include "tests/hex_text.h"
#include "tests/like_bounds_check.h"
#include "tests/test_records.h"
#include "tests/utf8_test_texts.h"

namespace {

using charset_test::builtin_record;
using charset_test::unicode::compare;
using charset_test::unicode::compare_pad;
using charset_test::unicode::encoded;
using charset_test::unicode::key;
using charset_test::unicode::sign_of;
using charset_test::unicode::wildcmp;
using namespace std::string_literals;

// Both accumulators start from the same fixed values on each call, so two results can be compared
// directly. Texts count as hashing alike only if both numbers agree.
std::pair<uint64_t, uint64_t> hash(const CHARSET_INFO& cs, const std::string& text) {
  uint64_t nr1 = 1, nr2 = 4;
  cs.collation_ops->hash(&cs, charset_test::unicode::bytes_of(text), text.size(), &nr1, &nr2);
  return {nr1, nr2};
}

const char* const kRecords[] = {
    "utf16_general_ci", "utf16_bin", "utf16le_general_ci", "utf16le_bin",
    "utf32_general_ci", "utf32_bin", "ucs2_general_ci",    "ucs2_general_quarn500_ci",
    "ucs2_bin"};

// The expected results below branch on this name suffix, so a new record in kRecords must end in
// "_bin" exactly if it compares by code point.
bool is_bin(const CHARSET_INFO& cs) { return std::string_view(cs.name).ends_with("_bin"); }

TEST(charset_wide, CompareTables) {
  for (const char* name : kRecords) {
    SCOPED_TRACE(name);
    const CHARSET_INFO& cs = builtin_record(name);
    // Encodes one UTF-32 literal in the byte order and unit size of the record under test, so that
    // each row below serves all the records.
    const auto t = [&cs](std::u32string_view text) { return encoded(cs, text); };
    // The general collations fold case, so A equals a; the bin ones compare 0x41 with 0x61 and
    // give -1.
    const int folded = is_bin(cs) ? -1 : 0;
    EXPECT_EQ(sign_of(compare(cs, t(U"A"), t(U"a"))), folded);
    EXPECT_EQ(sign_of(compare_pad(cs, t(U"A"), t(U"a"))), folded);
    EXPECT_EQ(sign_of(compare(cs, t(U"a"), t(U"b"))), -1);
    EXPECT_EQ(sign_of(compare(cs, t(U"a"), t(U"a  "))), -1);
    EXPECT_EQ(compare_pad(cs, t(U"a"), t(U"a  ")), 0);
    // Padding compares the missing character as a space: 0x20 against the tab's 0x09 makes the
    // shorter text the greater one.
    EXPECT_EQ(sign_of(compare_pad(cs, t(U"a"), t(U"a\t"))), 1);
    EXPECT_EQ(sign_of(compare_pad(cs, t(U"a\u4E00"), t(U"a"))), 1);
    // With the last argument true, the second text need only be a prefix of the first. The rule is
    // one-sided: "ab" against "abc" still gives -1.
    EXPECT_EQ(compare(cs, t(U"abc"), t(U"ab"), true), 0);
    EXPECT_EQ(sign_of(compare(cs, t(U"ab"), t(U"abc"), true)), -1);
    // The general collations weigh é as E, which sorts before F; by code point 0xE9 lies above
    // 0x66.
    EXPECT_EQ(sign_of(compare(cs, t(U"\u00E9"), t(U"f"))), is_bin(cs) ? 1 : -1);
    // compare_pad treats these two texts as equal, so their hashes must ignore the trailing
    // spaces.
    EXPECT_EQ(hash(cs, t(U"ab")), hash(cs, t(U"ab   ")));
    if (!is_bin(cs)) {
      EXPECT_EQ(hash(cs, t(U"A")), hash(cs, t(U"a")));
    }
    EXPECT_EQ(wildcmp(cs, t(U"\u00C0BC"), t(U"a%")), is_bin(cs) ? 1 : 0);
    EXPECT_EQ(wildcmp(cs, t(U"abc"), t(U"a_c")), 0);
    // A mismatch has two values: 1 where a literal character differs, as in the bin case above,
    // and -1 where the text runs out while % is still looking for x.
    EXPECT_EQ(wildcmp(cs, t(U"abc"), t(U"%x")), -1);
    // These records answer 0 even for different texts, so a zero from this slot must not be read
    // as equality.
    EXPECT_EQ(cs.collation_ops->compare_nocase_cstr(&cs, "a", "b"), 0);
  }
  const CHARSET_INFO& utf16_bin = builtin_record("utf16_bin");
  EXPECT_NE(hash(utf16_bin, "\x00\x41"s), hash(utf16_bin, "\x00\x61"s));
  // Characters above U+FFFF weigh 0xFFFD in the general collations, by code point in bin.
  for (const char* name : {"utf16_general_ci", "utf32_general_ci"}) {
    const CHARSET_INFO& cs = builtin_record(name);
    EXPECT_EQ(compare(cs, encoded(cs, U"\U0001F600"), encoded(cs, U"\U0001F603")), 0);
  }
  for (const char* name : {"utf16_bin", "utf32_bin", "utf16le_bin"}) {
    const CHARSET_INFO& cs = builtin_record(name);
    EXPECT_EQ(sign_of(compare(cs, encoded(cs, U"\U0001F600"), encoded(cs, U"\U0001F603"))), -1);
    // The order is by code point, not by unit: U+10000 begins with the unit D800 in utf16, which
    // would sort below FFFF if units were compared.
    EXPECT_EQ(sign_of(compare(cs, encoded(cs, U"\uFFFF"), encoded(cs, U"\U00010000"))), -1);
  }
}

TEST(charset_wide, Ucs2CompareOfTextsEndingMidUnit) {
  for (const char* name : {"ucs2_general_ci", "ucs2_bin"}) {
    const CHARSET_INFO& cs = builtin_record(name);
    // Each text sits in a block of its own size, so that a read past either end is caught.
    const auto compare_blocks = [&cs](const std::string& a, const std::string& b) {
      // Exact-size heap copies matter here: a std::string keeps a terminator after its data, which
      // would hide a read one byte too far.
      std::vector<uint8_t> a_block(a.begin(), a.end()), b_block(b.begin(), b.end());
      return sign_of(cs.collation_ops->compare(&cs, a_block.data(), a_block.size(), b_block.data(),
                                               b_block.size(), false));
    };
    // Once the whole units are equal, a leftover byte against nothing makes the longer text
    // greater. When both sides have bytes left, the next byte of each decides, as the 01 and 00
    // rows show, and a difference in length no longer counts.
    EXPECT_EQ(compare_blocks("\x00\x41\x00"s, "\x00\x41"s), 1);
    EXPECT_EQ(compare_blocks("\x00\x41"s, "\x00\x41\x00"s), -1);
    EXPECT_EQ(compare_blocks("\x00\x41\x01"s, "\x00\x41\x00"s), 1);
    EXPECT_EQ(compare_blocks("\x00"s, "\x00\x41"s), 0);  // the next byte of each: 00 and 00
    EXPECT_EQ(compare_blocks("\x01"s, "\x00"s), 1);
  }
}

TEST(charset_wide, SortKeys) {
  const CHARSET_INFO& utf16 = builtin_record("utf16_general_ci");
  const CHARSET_INFO& utf16_bin = builtin_record("utf16_bin");
  const CHARSET_INFO& utf32 = builtin_record("utf32_general_ci");
  const CHARSET_INFO& ucs2_bin = builtin_record("ucs2_bin");
  // The last argument is the number of weights, not bytes: a and b weigh as their capitals, and
  // the third weight is filled with a space. The key takes 6 of the 8 bytes offered.
  EXPECT_EQ(key(utf16, encoded(utf16, U"ab"), 8, 3), "\x00\x41\x00\x42\x00\x20"s);
  // A bin key of utf16 spends three bytes on a character, high byte first, so 0x1F600 becomes 01
  // F6 00.
  EXPECT_EQ(key(utf16_bin, encoded(utf16_bin, U"\U0001F600"), 8, 1), "\x01\xF6\x00"s);
  EXPECT_EQ(key(utf32, encoded(utf32, U"\u00E0"), 4, 1), "\x00\x41"s);
  EXPECT_EQ(key(ucs2_bin, "\xD8\x00"s, 4, 1), "\xD8\x00"s);
  // Eight bytes of utf32 are two characters with two-byte weights, hence 4. For utf16_bin the 6
  // equals two four-byte characters at three key bytes each.
  EXPECT_EQ(utf32.collation_ops->sort_key_length(&utf32, 8), 4u);
  EXPECT_EQ(utf16_bin.collation_ops->sort_key_length(&utf16_bin, 8), 6u);
  EXPECT_EQ(utf16.collation_ops->sort_key_length(&utf16, 8), 8u);
}

TEST(charset_wide, Ucs2LikeBoundsOfAnOddLength) {
  const CHARSET_INFO& cs = builtin_record("ucs2_general_ci");
  // The literal is split because a hex escape takes in every hex digit that follows: "\x00a" would
  // be the single byte 0x0A. The s suffix keeps the embedded zero bytes.
  const std::string pattern =
      "\x00"
      "a\x00%"s;
  std::string min(7, '?'), max(7, '?');
  size_t min_length = 0, max_length = 0;
  EXPECT_FALSE(cs.collation_ops->like_bounds(&cs, pattern.data(), pattern.size(), '\\', '_', '%', 7,
                                             min.data(), max.data(), &min_length, &max_length));
  // The prefix 00 61 is followed by zero bytes up to the full 7, the odd last byte included.
  EXPECT_EQ(min,
            "\x00"
            "a\x00\x00\x00\x00\x00"s);
  // Only whole units of FFFF are written: two fit into the five bytes after the prefix, and the
  // byte left over is set to 00.
  EXPECT_EQ(max,
            "\x00"
            "a\xFF\xFF\xFF\xFF\x00"s);
  EXPECT_EQ(min_length, 7u);
  EXPECT_EQ(max_length, 7u);
}

// The largest character of the bin collations takes two units: where no whole one fits into
// the rest of the maximum, a space fills it, so that a text ending in U+10FFFF stays within.
TEST(charset_wide, LikeMaximumEndsInASpaceWhereTheLargestNoLongerFits) {
  for (const char* name : {"utf16_bin", "utf16le_bin"}) {
    SCOPED_TRACE(name);
    const CHARSET_INFO& cs = builtin_record(name);
    const auto t = [&cs](std::u32string_view text) { return encoded(cs, text); };
    const std::string pattern = t(U"a%");
    std::string min(8, '?'), max(8, '?');
    size_t min_length = 0, max_length = 0;
    EXPECT_FALSE(cs.collation_ops->like_bounds(&cs, pattern.data(), pattern.size(), '\\', '_', '%',
                                               8, min.data(), max.data(), &min_length,
                                               &max_length));
    // Of the 8 bytes, a takes 2 and U+10FFFF takes 4; the 2 that remain cannot hold another pair,
    // so a space goes there.
    EXPECT_EQ(max, t(U"a\U0010FFFF "));
    EXPECT_EQ(max_length, 8u);
    EXPECT_GT(charset_test::check_like_bounds(cs, t(U"a\U0010FFFF")), 1u);
    EXPECT_GT(charset_test::check_like_bounds(cs, t(U"\U0010FFFF\U0010FFFF")), 1u);
  }
}

TEST(charset_wide, EveryCollationKeepsThePairContracts) {
  using charset_test::Like_bounds;
  using charset_test::Sort_keys;
  using charset_test::Text_pair;
  // The letters include case and accent variants, the space and a tab that sorts below it, and
  // characters on both sides of the U+FFFF limit, so that random texts often meet in equal or
  // padded comparisons.
  const std::u32string alphabet = U"aAbB \t\u00E0\u00C0\u00DFs\u4E00\uFFFF\U0001F600\U0001F603z";
  for (const char* name : kRecords) {
    SCOPED_TRACE(name);
    const CHARSET_INFO& cs = builtin_record(name);
    const bool ucs2 = cs.max_char_bytes == 2;
    const auto t = [&cs](std::u32string_view text) { return encoded(cs, text); };
    std::vector<std::string> letters;
    for (const char32_t c : alphabet) {
      // ucs2 has no encoding for the characters above U+FFFF, so they are left out of its letters.
      if (!ucs2 || c <= 0xFFFF) letters.push_back(t(std::u32string(1, c)));
    }
    if (ucs2) letters.push_back("\xD8\x3D\xDE\x00"s);  // surrogate units are characters here
    std::vector<Text_pair> pairs = {
        {t(U"A"), t(U"a")},
        {t(U"a  "), t(U"a")},
        {t(U"a\t"), t(U"a")},
        {t(U"a"), t(U"a\u4E00")},
        {t(U"A") + "\x00"s, t(U"a") + "\x00"s},  // a cut last unit
        {t(U"A") + "\x00\x41\x00"s, t(U"a") + "\x00\x41\x00"s},
    };
    if (!ucs2) {
      pairs.push_back({t(U"\U0001F600"), t(U"\U0001F603")});
      pairs.push_back({t(U"a\U0001F600"), t(U"a")});
      pairs.push_back({t(U"\U00010000"), t(U"\uFFFF")});
    }
    const auto random = charset_test::random_pairs(letters, 3000, 6, cs.id);
    pairs.insert(pairs.end(), random.begin(), random.end());
    for (const Sort_keys keys : {Sort_keys::unpadded, Sort_keys::padded}) {
      const charset_test::Pair_counts counts =
          charset_test::check_collation_pairs(cs, pairs, keys, Like_bounds::checked);
      // At least one pair must compare equal, or the rules for equal texts would pass without
      // being exercised. The next check makes sure that no pair was left out of the key
      // comparison.
      EXPECT_GT(counts.equal, 0u);
      EXPECT_EQ(counts.keys_compared, pairs.size());
    }
    // 'a' followed by U+1F600 lies within the bounds of 'a%'.
    if (!ucs2) {
      EXPECT_GT(charset_test::check_like_bounds(cs, t(U"a\U0001F600")), 1u);
    }
  }
}

}  // namespace

// compare_pad ends a tail at a unit that does not read, as if the rest were spaces; the hash
// must then leave out the spaces before that unit too, or equal texts hash apart.
TEST(charset_wide, TextsEqualUpToAnUnreadableTailHashAlike) {
  for (const char* name : kRecords) {
    SCOPED_TRACE(name);
    const CHARSET_INFO& cs = builtin_record(name);
    const auto t = [&cs](std::u32string_view text) { return encoded(cs, text); };
    // The tail must be shorter than one unit: two bytes for utf32, one byte for the records with
    // two-byte units.
    const std::string cut_unit(cs.max_char_bytes == 4 && cs.min_char_bytes == 4 ? 2 : 1, '\0');
    std::vector<charset_test::Text_pair> pairs = {
        {t(U"a"), t(U"a ") + cut_unit},
        {t(U"a"), t(U"a  ") + cut_unit},
    };
    // Only the general collations treat A and a as equal; in bin the pair would fail the
    // comparison itself.
    if (!is_bin(cs)) pairs.push_back({t(U"A"), t(U"a ") + cut_unit});
    // These sizes select utf16 and utf16le, where a surrogate without its partner is a complete
    // unit but not a character. In ucs2 the same unit is an ordinary character and would make the
    // texts differ.
    if (cs.min_char_bytes == 2 && cs.max_char_bytes == 4) {
      // A high surrogate with nothing after it.
      const std::string lone =
          std::string_view(cs.name).starts_with("utf16le") ? "\x00\xD8"s : "\xD8\x00"s;
      pairs.push_back({t(U"a"), t(U"a ") + lone});
    }
    for (const charset_test::Text_pair& pair : pairs) {
      // Equality is asserted first because the hash rule applies only to texts that compare equal.
      EXPECT_EQ(compare_pad(cs, pair.a, pair.b), 0) << charset_test::hex(pair.b);
      EXPECT_EQ(hash(cs, pair.a), hash(cs, pair.b)) << charset_test::hex(pair.b);
    }
  }
}
