// The Korean charset euckr: byte rules, conversions through the records' slots (against glibc's
// CP949 as a second source), case, and euckr_korean_ci.
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/cjk_slots.h"
#include "tests/cjk_test_tables.h"
#include "tests/collation_pair_check.h"
#include "tests/glibc_decoder.h"
#include "tests/language_collations.h"
#include "tests/test_records.h"

namespace {

using charset_test::builtin_record;
using charset_test::bytes_of_code;
using charset_test::decode_slot;
using charset_test::encode_slot;

// Exercises the two-byte Korean charset through the function slots of its record, looked up under
// euckr_korean_ci. Fixed rows first pin the result codes for good, malformed and short input.
// Sweeps over the codes and code points up to 0xFFFF then hold the tables against glibc and
// against themselves. The last test turns to case mapping, comparison and the pair contracts.
const CHARSET_INFO& euckr() { return builtin_record("euckr_korean_ci"); }

// The third column is the decoder's result: 2 for the bytes read, 0 for bytes that form no pair,
// -2 for a well-formed pair without a character. Input that ends too early gives -101 when empty
// and -102 after a lone lead byte.
TEST(charset_korean, ConversionRows) {
  const charset_test::Decode_row decodes[] = {
      {"euckr_korean_ci", "\xB0\xA1", 2, 0xAC00},
      // An extended syllable, its trail an ASCII letter.
      {"euckr_korean_ci", "\x81\x41", 2, 0xAC02},
      {"euckr_korean_ci", "\xC8\xFE", 2, 0xD79D},  // the last row of the first decode range
      {"euckr_korean_ci", "\xC9\xA1", -2, 0},      // user row
      {"euckr_korean_ci", "\x81\x5B", 0, 0},       // not a pair: the bracket is not swallowed
      {"euckr_korean_ci", "\x81\x27", 0, 0},
      {"euckr_korean_ci", "\x81", -102, 0},
      {"euckr_korean_ci", "\x80\x41", 0, 0},
      {"euckr_korean_ci", "\xFF", 0, 0},
      {"euckr_korean_ci", "", -101, 0},
  };
  charset_test::expect_decodes(decodes);
  EXPECT_EQ(encode_slot(euckr(), 0xAC00).bytes, "\xB0\xA1");
  // The encoder reports lack of room with the same two codes: the character needs two bytes, so
  // room for one gives -102 and no room gives -101.
  EXPECT_EQ(encode_slot(euckr(), 0xAC00, 1).result, -102);
  EXPECT_EQ(encode_slot(euckr(), 0xAC00, 0).result, -101);
  EXPECT_EQ(encode_slot(euckr(), 0x10000).result, 0);
}

TEST(charset_korean, CountingAndWellFormedness) {
  const CHARSET_INFO& cs = euckr();
  auto count = [&cs](const std::string& text) {
    return cs.charset_ops->char_count(&cs, text.data(), text.data() + text.size());
  };
  EXPECT_EQ(count("\x81\x41"), 1u);
  // 0x5B cannot trail 0x81, so the lead counts as one character and the bracket as another.
  EXPECT_EQ(count("\x81\x5B"), 2u);
  // The last two columns are the length of the well-formed prefix and an error flag: in "a\x80"
  // only the letter is good, which gives 1 and 1. A lead byte that ends the text is an error too.
  const charset_test::Well_formed_row rows[] = {{"euckr_korean_ci", "a\xB0\xA1\x81\x41", 5, 0},
                                                {"euckr_korean_ci", "\x81\x5B", 0, 1},
                                                {"euckr_korean_ci", "a\x80", 1, 1},
                                                {"euckr_korean_ci", "a\xFF", 1, 1},
                                                {"euckr_korean_ci", "a\xB0", 1, 1}};
  charset_test::expect_well_formed(rows);
  EXPECT_EQ(cs.charset_ops->display_cells(&cs, "\xB0\xA1", "\xB0\xA1" + 2), 2u);  // a cell a byte
}

TEST(charset_korean, ConversionKeepsTheByteAfterAStrayLead) {
  const charset_test::Conversion_row rows[] = {
      {"euckr_korean_ci", "\xB0'x", "?'x", 1},   {"euckr_korean_ci", "\xB0\"x", "?\"x", 1},
      {"euckr_korean_ci", "\xB0\\x", "?\\x", 1}, {"euckr_korean_ci", "\x81[x", "?[x", 1},
      {"euckr_korean_ci", "\xC9\xA1x", "?x", 1},  // a pair without a character: one '?'
  };
  charset_test::expect_conversions(rows);
}

TEST(charset_korean, EveryCodeConvertsBothWaysAndAgreesWithGlibc) {
  const CHARSET_INFO& cs = euckr();
  charset_test::Glibc_decoder glibc("CP949");
  ASSERT_TRUE(glibc.ok());
  size_t mapped = 0;
  for (uint32_t code = 0x80; code <= 0xFFFF; ++code) {
    const std::string bytes = bytes_of_code(code);
    const charset_test::Decoded got = decode_slot(cs, bytes);
    // Zero stands for "no character" on both sides, and a decode counts only if it used up the
    // whole code.
    const uint32_t point =
        got.result == static_cast<int>(bytes.size()) ? static_cast<uint32_t>(got.code_point) : 0;
    ASSERT_EQ(point, glibc.decode(bytes)) << std::hex << code;
    if (point == 0) continue;
    ++mapped;
    ASSERT_EQ(encode_slot(cs, point).bytes, bytes) << std::hex << code;
  }
  EXPECT_EQ(mapped, charset_test::charset("euckr").two_byte_codes);
  // The sweep above starts from bytes, this one from code points, so it also catches a point whose
  // encoding decodes to some other point.
  for (uint64_t point = 0x80; point <= 0xFFFF; ++point) {
    const charset_test::Encoded code = encode_slot(cs, point);
    if (code.result <= 0) continue;
    ASSERT_EQ(decode_slot(cs, code.bytes).code_point, point) << std::hex << point;
  }
}

TEST(charset_korean, CaseAndCollation) {
  const CHARSET_INFO& cs = euckr();
  auto up = [&cs](std::string text) {
    std::string out(text.size(), '\0');
    // The result can be shorter than the input, so the string is cut to the length that the slot
    // returns.
    out.resize(cs.charset_ops->upcase(&cs, text.data(), text.size(), out.data(), out.size()));
    return out;
  };
  EXPECT_EQ(up("\xA9\xA5"), "I");  // dotless i: two bytes become one
  EXPECT_EQ(up("a\xA3\xE1"), "A\xA3\xC1");
  std::string text = "A\xA3\xC1";
  // Source and destination are the same buffer here: folding in place must work.
  EXPECT_EQ(cs.charset_ops->downcase(&cs, text.data(), text.size(), text.data(), text.size()), 3u);
  EXPECT_EQ(text, "a\xA3\xE1");
  EXPECT_EQ(charset_test::compare(cs, "a", "A"), 0);
  EXPECT_EQ(charset_test::compare(cs, "\xB0\xA1", "\xB0\xA2"), -1);
  EXPECT_EQ(cs.collation_ops->compare_nocase_cstr(&cs, "ab\xB0\xA1", "AB\xB0\xA1"), 0);
  using charset_test::Text_pair;
  std::vector<Text_pair> pairs = {{"a", "A"}, {"a ", "a"}, {"a\t", "a"}, {"\xB0\xA1", "\xB0\xA2"}};
  const std::vector<std::string> alphabet = {
      "a", "A", " ", "\t", "\xB0\xA1", "\xB0\xA2", "\x81\x41", "\xA3\xE1", "\x80", "\xFF", "["};
  charset_test::expect_pair_contracts(cs, pairs, alphabet);
}

}  // namespace
