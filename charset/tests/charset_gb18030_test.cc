// gb18030: byte rules, conversions through the records' slots (against glibc's iconv as a
// second source), case mapping, and gb18030_chinese_ci.
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cjk/gb18030_ops.h"
#include "records/wildcard_depth.h"
#include "tables/cjk_code_tables.h"
#include "tests/cjk_slots.h"
#include "tests/collation_pair_check.h"
#include "tests/gb18030_2022_codes.h"
#include "tests/glibc_decoder.h"
#include "tests/language_collations.h"
#include "tests/like_bounds_check.h"
#include "tests/test_records.h"
#include "tests/uca_test_record.h"

namespace {

using charset_test::builtin_record;
using charset_test::bytes_of_code;
using charset_test::compare;
using charset_test::compare_pad;
using charset_test::decode_slot;
using charset_test::encode_slot;
using charset_test::hash;
using charset_test::sort_key;
using charset_test::wildcmp;
using namespace std::string_literals;

// Drives two gb18030 collations through the function slots of their records, from single codes up
// to whole-text comparison. Fixed rows pin exact bytes and results, and the sweeps then check
// decoding and encoding against each other over the full code space. Most tests use the ready
// record from chinese_ci(); those that collate with gb18030_unicode_520_ci build a Uca_record and
// assert that it is initialised before they use it. Many texts come from gb(), so they rely on the
// encode slot that the earlier tests cover. Compare, sort key, hash and LIKE must agree on
// weights, which the pair contracts check on mixed texts.
const CHARSET_INFO& chinese_ci() { return builtin_record("gb18030_chinese_ci"); }

// The gb18030 bytes of a code point.
std::string gb(uint64_t code_point) {
  const charset_test::Encoded code = encode_slot(chinese_ci(), code_point);
  // EXPECT is used because gtest's ASSERT macros need a function that returns void. After a
  // failure the caller still goes on with whatever bytes came back.
  EXPECT_GT(code.result, 0) << std::hex << code_point;
  return code.bytes;
}

TEST(charset_gb18030, DecodeRows) {
  // Results from -101 to -104 mean that the input ends too early, 0 that the bytes are invalid,
  // and -4 that four well-formed bytes have no character. The second byte sets the length: 81
  // alone asks for two bytes, 81 30 for four. Four-byte codes count up with steps of 10, 126 and
  // 10 from the last byte backwards, so 84 31 A5 30 is number (31 * 126 + 36) * 10 = 39420, the
  // first one past the mapped plane.
  const charset_test::Decode_row rows[] = {
      {"gb18030_chinese_ci", "\x81\x30\x81\x30", 4, 0x80},
      {"gb18030_chinese_ci", "\x81\x30", -104, 0},
      {"gb18030_chinese_ci", "\x81\x30\x81", -104, 0},
      {"gb18030_chinese_ci", "\x90\x30\x81\x30", 4, 0x10000},
      {"gb18030_chinese_ci", "\xE3\x32\x9A\x35", 4, 0x10FFFF},
      {"gb18030_chinese_ci", "\xE3\x32\x9A\x36", -4,
       0},  // past U+10FFFF: well formed, no character
      {"gb18030_chinese_ci", "\x84\x31\xA5\x30", -4,
       0},  // past the mapped Basic Multilingual Plane
      {"gb18030_chinese_ci", "\xFE\x39\xFE\x39", -4, 0},
      {"gb18030_chinese_ci", "\x81\x30\x27", 0,
       0},  // a third byte that cannot continue: the quote stays
      {"gb18030_chinese_ci", "\x81\x30\x81\x7F", 0, 0},
      {"gb18030_chinese_ci", "\x81\x40", 2, 0x4E02},
      {"gb18030_chinese_ci", "\x81\x5C", 2, 0x4E57},
      {"gb18030_chinese_ci", "\xA8\xBC", 2, 0x1E3F},
      {"gb18030_chinese_ci", "\x81\x35\xF4\x37", 4, 0xE7C7},
      {"gb18030_chinese_ci", "\x81\x27", 0, 0},
      {"gb18030_chinese_ci", "\x81", -102, 0},
      {"gb18030_chinese_ci", "\x80\x40", 0, 0},
      {"gb18030_chinese_ci", "\xFF\x40", 0, 0},
      {"gb18030_chinese_ci", "", -101, 0},
      {"gb18030_chinese_ci", "A", 1, 'A'},
  };
  charset_test::expect_decodes(rows);
}

TEST(charset_gb18030, EncodeRows) {
  // Each row gives a code point, the room, the result and the bytes. With no room at all the
  // answer is -101 whatever the code's length; with some room it names the length needed, so
  // U+00C0 in three bytes gives -104. Surrogates and values past 0x10FFFF give 0, which more room
  // would not change.
  const charset_test::Encode_row rows[] = {
      {"gb18030_chinese_ci", 0xE0, 8, 2, "\xA8\xA4"},
      {"gb18030_chinese_ci", 0xC0, 8, 4, "\x81\x30\x86\x38"},
      {"gb18030_chinese_ci", 0x1E3F, 8, 2, "\xA8\xBC"},
      {"gb18030_chinese_ci", 0xE7C7, 8, 4, "\x81\x35\xF4\x37"},
      {"gb18030_chinese_ci", 0xD800, 8, 0, ""},
      {"gb18030_chinese_ci", 0x10FFFF, 8, 4, "\xE3\x32\x9A\x35"},
      {"gb18030_chinese_ci", 0x110000, 8, 0, ""},
      {"gb18030_chinese_ci", 0x4E02, 1, -102, ""},
      {"gb18030_chinese_ci", 0xC0, 3, -104, ""},
      {"gb18030_chinese_ci", 0xC0, 0, -101, ""},
      {"gb18030_chinese_ci", 'a', 1, 1, "a"},
  };
  charset_test::expect_encodes(rows);
}

TEST(charset_gb18030, WellFormedLength) {
  // The numbers are the length of the well-formed start and an error flag. The first row adds up
  // to 1 + 2 + 4 + 1 = 8 bytes. A sequence cut off by the end of the text counts as an error, and
  // the length stops before its first byte.
  const charset_test::Well_formed_row rows[] = {
      {"gb18030_chinese_ci", "a\x81\x40\x81\x30\x81\x30z", 8, 0},
      {"gb18030_chinese_ci", "\xE3\x32\x9A\x36", 4, 0},  // well formed without a character
      {"gb18030_chinese_ci", "a\x81\x30", 1, 1},
      {"gb18030_chinese_ci", "a\x80", 1, 1},
      {"gb18030_chinese_ci", "a\xFF", 1, 1},
      {"gb18030_chinese_ci", "\x81\x20", 0, 1},
  };
  charset_test::expect_well_formed(rows);
}

TEST(charset_gb18030, ConversionKeepsTheByteAfterAnInvalidStart) {
  // The last number counts the replacements. In 81 30 27 just the 81 becomes '?', and reading
  // resumes at the next byte, so 30 comes out as the digit 0 and the quote survives. Swallowing
  // the quote would change where a quoted string ends.
  const charset_test::Conversion_row rows[] = {
      {"gb18030_chinese_ci", "\x81'x", "?'x", 1},
      {"gb18030_chinese_ci", "\x81\"x", "?\"x", 1},
      {"gb18030_chinese_ci", "\x81\x30'x", "?0'x", 1},
      {"gb18030_chinese_ci", "\x81\\x", "\xE4\xB9\x97x", 0},  // 0x5C is a trail: U+4E57
      // An unassigned code: one '?' for its four bytes.
      {"gb18030_chinese_ci", "\x84\x31\xA5\x30x", "?x", 1},
      {"gb18030_chinese_ci", "\xE3\x32\x9A\x36\xE3\x32\x9A\x35", "?\xF4\x8F\xBF\xBF", 1},
  };
  charset_test::expect_conversions(rows);
}

TEST(charset_gb18030, EveryCodeConvertsBothWaysThroughTheSlots) {
  const CHARSET_INFO& cs = chinese_ci();
  size_t two_byte = 0;
  for (unsigned lead = 0x81; lead <= 0xFE; ++lead) {
    for (unsigned trail = 0x40; trail <= 0xFE; ++trail) {
      // 7F is no trail byte, which leaves 190 trails for each of the 126 leads: 126 * 190 = 23940.
      if (trail == 0x7F) continue;
      const std::string bytes = bytes_of_code(lead << 8 | trail);
      const charset_test::Decoded got = decode_slot(cs, bytes);
      ASSERT_EQ(got.result, 2) << std::hex << (lead << 8 | trail);
      ASSERT_EQ(encode_slot(cs, got.code_point).bytes, bytes);
      ++two_byte;
    }
  }
  EXPECT_EQ(two_byte, 23940u);
  size_t four_byte = 0;
  for (uint32_t index = 0; index <= quarn::charset::kGb18030LinearLast; ++index) {
    const std::string bytes = bytes_of_code(quarn::charset::gb18030_four_byte_code(index));
    const charset_test::Decoded got = decode_slot(cs, bytes);
    // Well-formed numbers without a character lie between the mapped plane and 90 30 81 30, and
    // again after U+10FFFF. They are left out of the count, and the total below makes sure that no
    // others drop out with them.
    if (got.result == -4) continue;
    ASSERT_EQ(got.result, 4) << index;
    ASSERT_EQ(encode_slot(cs, got.code_point).bytes, bytes) << index;
    ++four_byte;
  }
  // The irregular and linear parts of the Basic Multilingual Plane, and all planes above it.
  EXPECT_EQ(four_byte, 39420u + 0x100000u);
  // The loops above start from codes, so they would miss a code point that has none. This one
  // starts from code points. Below U+10000 the sums agree: 65408 points from U+0080 less 2048
  // surrogates is 63360, which is 23940 + 39420.
  for (uint64_t point = 0x80; point <= 0x10FFFF; ++point) {
    const charset_test::Encoded code = encode_slot(cs, point);
    if (point >= 0xD800 && point <= 0xDFFF) {
      ASSERT_EQ(code.result, 0);
      continue;
    }
    ASSERT_EQ(decode_slot(cs, code.bytes).code_point, point) << std::hex << point;
  }
}

TEST(charset_gb18030, DecodingAgreesWithGlibcBut2022Codes) {
  const CHARSET_INFO& cs = chinese_ci();
  charset_test::Glibc_decoder glibc("GB18030");
  ASSERT_TRUE(glibc.ok());
  auto ours = [&cs](const std::string& bytes) {
    const charset_test::Decoded got = decode_slot(cs, bytes);
    // Every failure becomes 0, so a code that is refused here must come back as 0 from glibc too.
    // No code compared below stands for U+0000, so 0 is free for this use.
    return got.result > 0 ? static_cast<uint32_t>(got.code_point) : 0u;
  };
  for (unsigned lead = 0x81; lead <= 0xFE; ++lead) {
    for (unsigned trail = 0x40; trail <= 0xFE; ++trail) {
      const uint32_t code = lead << 8 | trail;
      // Trail 7F is not skipped in this loop, so both decoders have to refuse it. The codes left
      // out are those listed in the 2022 set.
      if (charset_test::kGb18030TwoByte2022.contains(code)) continue;
      ASSERT_EQ(ours(bytes_of_code(code)), glibc.decode(bytes_of_code(code))) << std::hex << code;
    }
  }
  // The Basic Multilingual Plane's codes, the unassigned ones after them (a sample) and a
  // sample of the planes above.
  for (uint32_t index = 0; index <= quarn::charset::kGb18030LinearLast; ++index) {
    // Number 39419 is 84 31 A4 39, the last mapped code of the Basic Multilingual Plane. Up to
    // there each code is compared, and after it one in 97, which keeps the number of iconv calls
    // down.
    const bool sampled = index <= 39419 || index % 97 == 0;
    const uint32_t code = quarn::charset::gb18030_four_byte_code(index);
    if (!sampled || charset_test::kGb18030FourByte2022.contains(code)) continue;
    ASSERT_EQ(ours(bytes_of_code(code)), glibc.decode(bytes_of_code(code))) << std::hex << code;
  }
}

TEST(charset_gb18030, CaseThroughNativeCodes) {
  const CHARSET_INFO& cs = chinese_ci();
  auto up = [&cs](std::string text) {
    // The output can be longer than the source, as à grows from two bytes to four, so the buffer
    // is scaled by the record's growth factor and then cut to the length returned.
    std::string out(text.size() * cs.upcase_growth, '\0');
    out.resize(cs.charset_ops->upcase(&cs, text.data(), text.size(), out.data(), out.size()));
    return out;
  };
  auto down = [&cs](std::string text) {
    std::string out(text.size() * cs.downcase_growth, '\0');
    out.resize(cs.charset_ops->downcase(&cs, text.data(), text.size(), out.data(), out.size()));
    return out;
  };
  EXPECT_EQ(up("\xA8\xA4"), "\x81\x30\x86\x38");  // à, a two-byte code, to À, a four-byte one
  EXPECT_EQ(down("\x81\x30\x86\x38"), "\xA8\xA4");
  EXPECT_EQ(up("\xA3\xE1"), "\xA3\xC1");
  EXPECT_EQ(up("ab\xB0\xA1"), "AB\xB0\xA1");
  // An invalid byte is copied and the mapping goes on after it, unlike in the Unicode 5.2.0 record
  // below, where the output ends there.
  EXPECT_EQ(down("A\x80Z"), "a\x80z");
  EXPECT_EQ(up(gb(0x10428)), gb(0x10400));  // Deseret, through page E6
  // Without room for the longer code the output ends before it.
  std::string text = "a\xA8\xA4";
  // The full result would take 1 + 4 = 5 bytes. Four bytes hold 'A' but not the whole of À, and a
  // partial code must not be written, so the length is 1.
  std::string out(4, '\0');
  EXPECT_EQ(cs.charset_ops->upcase(&cs, text.data(), text.size(), out.data(), out.size()), 1u);
  // The function returns the counterpart as a number made of its bytes, or 0 when the code has no
  // other case, as for the Chinese character B0 A1.
  EXPECT_EQ(qn_gb18030_case_code(&cs, reinterpret_cast<const uint8_t*>("\xA3\xE1"), 2, true),
            0xA3C1u);
  EXPECT_EQ(qn_gb18030_case_code(&cs, reinterpret_cast<const uint8_t*>("\xB0\xA1"), 2, true), 0u);
}

// gb18030_unicode_520_ci maps case through code points and its Unicode 5.2.0 case pages.
TEST(charset_gb18030, Unicode520CaseThroughCodePoints) {
  const CHARSET_INFO& cs = builtin_record("gb18030_unicode_520_ci");
  auto convert_case = [&cs](const std::string& text, bool upper) {
    std::string src = text;
    // Twice the source length is enough for a two-byte letter whose counterpart takes four bytes.
    std::string out(text.size() * 2, '\0');
    const auto op = upper ? cs.charset_ops->upcase : cs.charset_ops->downcase;
    out.resize(op(&cs, src.data(), src.size(), out.data(), out.size()));
    return out;
  };
  EXPECT_EQ(convert_case(gb(0x10428), true), gb(0x10400));  // Deseret
  EXPECT_EQ(convert_case(gb(0xE9), true), gb(0xC9));
  EXPECT_EQ(convert_case("a" + gb(0xC9) + "\xA3\xC1", false), "a" + gb(0xE9) + "\xA3\xE1");
  // A code without a character is copied as it is; an invalid byte ends the output.
  EXPECT_EQ(convert_case("a\x84\x31\xA5\x30"
                         "b",
                         true),
            "A\x84\x31\xA5\x30"
            "B");
  EXPECT_EQ(convert_case("a\x80"
                         "b",
                         true),
            "A");
  // Without room for a character the output ends before it.
  std::string text = "a" + gb(0xE9);
  // After 'A' one byte is left, too little for É.
  std::string out(2, '\0');
  EXPECT_EQ(cs.charset_ops->upcase(&cs, text.data(), text.size(), out.data(), out.size()), 1u);
}

TEST(charset_gb18030, SortKeys) {
  const CHARSET_INFO& cs = chinese_ci();
  // A single byte weighs as its upper case, and A3 E1 as the code of its upper case. Codes of four
  // bytes weigh FF000000 plus their number: 90 30 81 30 is number 15 * 12600 = 189000, or 2E248,
  // which gives FF 02 E2 48. For À, 81 30 86 38, the number is 5 * 10 + 8 = 58, or 3A. The two
  // Chinese characters get weights from FFA00000 up.
  const struct {
    std::string text;
    std::string key;
  } rows[] = {
      {"a", "A"},
      {"A", "A"},
      {"\xA3\xE1", "\xA3\xC1"},
      {"\xA3\xC1", "\xA3\xC1"},
      {"\xB0\xA2", "\xFF\xA0\x00\x01"s},
      {"\xB0\xA1", "\xFF\xA0\x00\x08"s},
      {"\x90\x30\x81\x30", "\xFF\x02\xE2\x48"s},
      {"\xFE\x39\xFE\x39", "\xFF\xFF\xFF\xFF"},
      {"\xA8\xA4", "\xFF\x00\x00\x3A"s},  // à weighs as À, 81 30 86 38
  };
  for (const auto& row : rows) {
    EXPECT_EQ(sort_key(cs, row.text, 16, 1), row.key) << testing::PrintToString(row.text);
  }
  // B0 A2 sorts before B0 A1 although its code is higher, because the weights ending in 1 and 8
  // decide.
  EXPECT_LT(sort_key(cs, "\xB0\xA2", 16, 1), sort_key(cs, "\xB0\xA1", 16, 1));
  // The key is filled up with spaces to the three characters asked for, not to the four bytes of
  // room.
  EXPECT_EQ(sort_key(cs, "a", 4, 3), "A  ");
  EXPECT_EQ(sort_key(cs, "\xB0\xA1", 3, 1), "\xFF\xA0\x00"s);  // cut by the room
}

TEST(charset_gb18030, CompareOrdersSingleBytesFirst) {
  const CHARSET_INFO& cs = chinese_ci();
  EXPECT_EQ(compare(cs, "\x7F", "\xA3\xC1"), -1);
  EXPECT_EQ(compare(cs, "\xA3\xC1", "~"), 1);
  // When two single bytes differ, the slot returns the difference of their upper-case weights,
  // here -1, so callers should rely on the sign.
  EXPECT_EQ(cs.collation_ops->compare(&cs, charset_test::u8("a\xB0\xA1"), 3, charset_test::u8("b"),
                                      1, false),
            'A' - 'B');
  EXPECT_EQ(compare(cs, "\xB0\xA2", "\xB0\xA1"), -1);
  EXPECT_EQ(compare(cs, "\xA3\xE1", "\xA3\xC1"), 0);
  // à and À weigh the same; compare without padding still tells their byte lengths apart.
  EXPECT_EQ(compare_pad(cs, "\xA8\xA4", "\x81\x30\x86\x38"), 0);
  EXPECT_EQ(compare(cs, "\xA8\xA4", "\x81\x30\x86\x38"), -1);
  EXPECT_EQ(compare(cs, "\xFE\x39\xFE\x39", "\xB0\xA1"), 1);
  EXPECT_EQ(compare(cs, "\x90\x30\x81\x30", "\xB0\xA1"), -1);  // non-Chinese before Chinese
  // The last argument lets the second text be a prefix of the first. It works one way: "a" against
  // the longer "ab" is still less.
  EXPECT_EQ(compare(cs, "ab", "a", true), 0);
  EXPECT_EQ(compare(cs, "a", "ab", true), -1);
  EXPECT_EQ(compare_pad(cs, "a  ", "a"), 0);
  // The shorter text is compared as if filled with spaces, and TAB (09) is below the space (20),
  // so the longer text sorts first.
  EXPECT_EQ(compare_pad(cs, "a\t", "a"), -1);
  EXPECT_EQ(compare_pad(cs, "a", "a\xB0\xA1"), -1);
  const QN_COLLATION_OPS& ops = *cs.collation_ops;
  EXPECT_EQ(ops.compare_nocase_cstr(&cs, "ab\xA3\xE1", "AB\xA3\xC1"), 0);
  EXPECT_LT(ops.compare_nocase_cstr(&cs, "a", "ab"), 0);
  EXPECT_GT(ops.compare_nocase_cstr(&cs, "b", "A"), 0);
}

// The dotless i and the long s upper-case to single bytes; they weigh by their own codes, so
// compare, key and LIKE agree that they are not I and S.
TEST(charset_gb18030, CharactersWithASingleByteUpperCaseWeighByTheirCodes) {
  const CHARSET_INFO& cs = chinese_ci();
  for (const uint64_t point : {0x131u, 0x17Fu}) {
    const std::string c = gb(point);
    const std::string ascii = point == 0x131 ? "I" : "S";
    // The case function does report the ASCII letter, 49 for the dotless i. Taking that as the
    // weight would make the character equal to I, which the checks after this one rule out.
    EXPECT_EQ(qn_gb18030_case_code(&cs, charset_test::u8(c), static_cast<unsigned>(c.size()), true),
              static_cast<uint32_t>(ascii[0]));
    EXPECT_EQ(compare(cs, c, ascii), 1);
    EXPECT_GT(sort_key(cs, c, 8, 1), sort_key(cs, ascii, 8, 1));
    EXPECT_EQ(wildcmp(cs, c, ascii), 1);
    EXPECT_EQ(wildcmp(cs, c, "_"), 0);
  }
}

TEST(charset_gb18030, HashStopsAtAnInvalidByte) {
  const CHARSET_INFO& cs = chinese_ci();
  // The literal is split because c and d are hexadecimal digits and would otherwise be read as
  // part of the escape before them.
  EXPECT_EQ(hash(cs,
                 "ab\x80"
                 "cd"),
            hash(cs, "ab"));
  EXPECT_EQ(hash(cs,
                 "ab\x81\x30"
                 "cd"),
            hash(cs, "ab"));
  EXPECT_NE(hash(cs, "ab\xB0\xA1"), hash(cs, "ab"));
  // Texts that compare equal with padding need equal hashes, so case and trailing spaces must not
  // count.
  EXPECT_EQ(hash(cs, "a\xA3\xE1  "), hash(cs, "A\xA3\xC1"));
  EXPECT_EQ(hash(cs, "   "), hash(cs, ""));
}

TEST(charset_gb18030, WildcardMatchingByWeight) {
  const CHARSET_INFO& cs = chinese_ci();
  EXPECT_EQ(wildcmp(cs, "\xA8\xA4", "\x81\x30\x86\x38"), 0);  // à matches À
  // The underscore takes the whole four-byte character; matching by bytes would leave three of
  // them over.
  EXPECT_EQ(wildcmp(cs, "x\x90\x30\x81\x30y", "X_Y"), 0);
  EXPECT_EQ(wildcmp(cs, "x\x90\x30\x81\x30y", "%\x90\x30\x81\x30%"), 0);
  // The trail byte 5C is also the backslash, the default escape. It must be consumed with its lead
  // and not be looked at alone.
  EXPECT_EQ(wildcmp(cs, "\x81\x5C", "_"), 0);
  EXPECT_EQ(wildcmp(cs, "a%", "a\\%"), 0);
  EXPECT_EQ(wildcmp(cs, "ab", "a\\%"), 1);
  // An invalid sequence anywhere fails the match.
  EXPECT_EQ(wildcmp(cs, "a\x80", "%"), 1);
  // The 'a' is already matched and '%' could take the empty rest, yet the bad byte at the end of
  // the pattern still has to be noticed.
  EXPECT_EQ(wildcmp(cs, "a", "a%\x81"), 1);
  // A multibyte escape is compared as its code: U+00A7 is 81 30 85 38 here.
  const std::string text = "a%";
  const std::string pattern = gb(0xA7) + "%";
  EXPECT_EQ(cs.collation_ops->wildcmp(&cs, text.data(), text.data() + text.size(), pattern.data(),
                                      pattern.data() + pattern.size(), 0xA7, '_', '%'),
            1);
  // Beyond the shared depth limit a match is given up.
  const int limit = quarn::charset::kMaxWildcardDepth;
  std::string deep;
  // The pattern holds limit pairs of "%a". With one pair removed it still matches limit - 1
  // letters; with all of them the answer is -1, which differs from the 1 of a plain mismatch.
  for (int i = 0; i < limit; ++i) deep += "%a";
  EXPECT_EQ(wildcmp(cs, std::string(limit - 1, 'a'), deep.substr(2)), 0);
  EXPECT_EQ(wildcmp(cs, std::string(limit, 'a'), deep), -1);
}

TEST(charset_gb18030, CollationKeepsThePairContracts) {
  const CHARSET_INFO& cs = chinese_ci();
  using charset_test::Text_pair;
  const std::string dotless_i = gb(0x131);
  // The texts mix lengths of one, two and four bytes, codes of equal weight, a code without a
  // character and an invalid byte, so random pairs also meet where these cases touch.
  const std::vector<std::string> alphabet = {"a",
                                             "A",
                                             "I",
                                             "S",
                                             " ",
                                             "\t",
                                             "\xB0\xA1",
                                             "\xB0\xA2",
                                             "\xA3\xE1",
                                             "\xA3\xC1",
                                             "\xA8\xA4",
                                             "\x81\x30\x86\x38",
                                             dotless_i,
                                             gb(0x17F),
                                             "\xFE\x39\xFE\x39",
                                             "\x90\x30\x81\x30",
                                             "\xE3\x32\x9A\x36",
                                             "\x80",
                                             "\x81\x5C"};
  std::vector<Text_pair> pairs = {{"a", "A"},
                                  {"a ", "a"},
                                  {"a\t", "a"},
                                  {dotless_i, "I"},
                                  {"\xA8\xA4", "\x81\x30\x86\x38"},
                                  {"\xA8\xA4 ", "\x81\x30\x86\x38"}};
  charset_test::expect_pair_contracts(cs, pairs, alphabet);
}

// gb18030_unicode_520_ci: the UCA 5.2.0 collation over gb18030's bytes.
TEST(charset_gb18030, Unicode520Collation) {
  const charset_test::Uca_record record("gb18030_unicode_520_ci");
  ASSERT_TRUE(record.initialised());
  const CHARSET_INFO& cs = record.cs();
  // This slot is null here, while gb18030_chinese_ci fills it, so a caller has to check it before
  // the call.
  EXPECT_EQ(cs.collation_ops->compare_nocase_cstr, nullptr);
  EXPECT_EQ(compare(cs, "a", "A"), 0);
  EXPECT_EQ(compare(cs, "a", gb(0xC0)), 0);  // a and À
  EXPECT_EQ(compare(cs, "a", "b"), -1);
  // The order is the reverse of gb18030_chinese_ci, where B0 A2 has the lower weight.
  EXPECT_EQ(compare(cs, "\xB0\xA1", "\xB0\xA2"), -1);  // 啊 U+554A before 阿 U+963F
  EXPECT_EQ(compare_pad(cs, "a  ", "a"), 0);
  EXPECT_EQ(compare_pad(cs, "a\t", "a"), -1);
  EXPECT_EQ(sort_key(cs, "a", 16, 1), sort_key(cs, gb(0xC0), 16, 1));
  EXPECT_EQ(hash(cs, "a  "), hash(cs, "A"));
  // A code without a character ends the text, as any undecodable sequence does.
  EXPECT_EQ(compare(cs,
                    "a\x84\x31\xA5\x30"
                    "b",
                    "a"),
            0);
  EXPECT_EQ(sort_key(cs,
                     "a\x84\x31\xA5\x30"
                     "b",
                     16, 3),
            sort_key(cs, "a", 16, 3));
  EXPECT_EQ(hash(cs,
                 "a\x84\x31\xA5\x30"
                 "b"),
            hash(cs, "a"));
  // À matches the plain letter by weight, and the underscore takes 81 5C as one character despite
  // its backslash byte.
  EXPECT_EQ(wildcmp(cs, gb(0xC0) + "\x81\x5C", "a_"), 0);
  EXPECT_EQ(wildcmp(cs, "ab", "a\\%"), 1);
}

// Its keys, like those of every 5.2.0 collation, compare once padded to one length: an
// ignorable character such as U+0300 counts as a character of the text but writes no weight.
TEST(charset_gb18030, Unicode520CollationKeepsThePairContracts) {
  const charset_test::Uca_record record("gb18030_unicode_520_ci");
  ASSERT_TRUE(record.initialised());
  const std::vector<std::string> alphabet = {"a",
                                             "A",
                                             " ",
                                             "\t",
                                             "\n",
                                             "\r",
                                             "\xB0\xA1",
                                             "\xB0\xA2",
                                             "\xA3\xE1",
                                             "\xA3\xC1",
                                             "\xA8\xA4",
                                             "\x81\x30\x86\x38",
                                             "\x81\x5C",
                                             "\x90\x30\x81\x30",
                                             "\xE3\x32\x9A\x35",
                                             gb(0x3000),
                                             gb(0x300)};
  charset_test::expect_pair_contracts(record.cs(),
                                      {{"a", "A"},
                                       {"a ", "a"},
                                       {"a\t", "a"},
                                       {"\xA8\xA4", "\x81\x30\x86\x38"},
                                       {"a" + gb(0x300), "a"}},
                                      alphabet, charset_test::Sort_keys::padded);
  // 'a' followed by TAB, LF or CR lies within the bounds of 'a%'.
  EXPECT_EQ(
      charset_test::check_like_bounds(record.cs(), std::vector<std::string>{"a\t", "a\n", "a\r"}),
      9u);
  // With a minimum made of code 0, which is ignorable, the minimum of 'a%' would weigh as 'a'
  // alone, above 'a' TAB.
  charset_test::Record_copy code_zero(record.cs());
  // The change is made on a copy, so the record used by the checks above keeps its own minimum.
  code_zero.cs.min_sort_code = 0;
  // The '?' filling shows that all eight bytes of the minimum get written.
  std::string min(8, '?'), max(8, '?');
  size_t min_length = 0, max_length = 0;
  code_zero.cs.collation_ops->like_bounds(&code_zero.cs, "a%", 2, '\\', '_', '%', 8, min.data(),
                                          max.data(), &min_length, &max_length);
  EXPECT_EQ(min, "a\0\0\0\0\0\0\0"s);
  // The seven zero bytes add no weight, so the minimum compares as "a" filled with spaces. TAB
  // weighs less than a space, so "a\t" falls below the minimum and a range search for 'a%' would
  // miss it.
  EXPECT_EQ(compare_pad(code_zero.cs, min, "a\t"), 1);
}

}  // namespace
