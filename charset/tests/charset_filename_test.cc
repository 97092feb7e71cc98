// The filename character set: its codes, its codec and its collation.
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "qn_charsets.h"
#include "tables/filename_code_tables.h"
#include "tests/collation_pair_check.h"
#include "tests/utf8_test_texts.h"

namespace {

using charset_test::unicode::compare_pad;
using charset_test::unicode::decode;
using charset_test::unicode::Decoded;
using charset_test::unicode::encode;
using charset_test::unicode::Encoded;
using namespace std::string_literals;

// Holds the filename charset to fixed rows first and then to itself over every 16-bit code. The
// shared helpers report a positive byte count on success, 0 for a code or byte sequence that is
// refused, and a negative number when input or room runs out. The nonzero entries of
// qn_filename_codes supply the expected three-byte codes, so the count test guards the round trip
// against a shrunken table. The collation test then compares encoded bytes, not the characters
// they stand for.
const CHARSET_INFO& filename() { return qn_charset_filename; }

std::string encoded(std::u32string_view text) {
  return charset_test::unicode::encoded(filename(), text);
}

TEST(charset_filename, TheTableHoldsItsCodes) {
  size_t defined = 0;
  // A zero entry marks a code without a character, which the round trip below skips as well.
  for (const uint16_t code_point : qn_filename_codes) defined += code_point != 0 ? 1 : 0;
  EXPECT_EQ(defined, 1511u);
}

TEST(charset_filename, EncodeTable) {
  // Room decides the negative results: none gives -101, two bytes for the three-byte form give
  // -103, and U+4E2D is refused with five bytes but written with six.
  const struct {
    uint64_t code;
    size_t room;
    Encoded want;
  } rows[] = {
      {'a', 1, {1, "a"}},      {'_', 1, {1, "_"}},      {'-', 6, {5, "@002d"}},
      {0x00C0, 3, {3, "@0G"}}, {0x00E0, 3, {3, "@0g"}}, {0x0410, 3, {3, "@G0"}},
      {0x24D0, 3, {3, "@@a"}}, {0xFF41, 3, {3, "@a@"}}, {0x1FF4, 6, {5, "@1ff4"}},
      {0x0101, 4, {3, "@1s"}}, {0x4E2D, 5, {-105, ""}}, {0x4E2D, 6, {5, "@4e2d"}},
      {0x0000, 3, {3, "@@@"}}, {0x0000, 2, {-103, ""}}, {0x1F600, 6, {0, ""}},
      {'a', 0, {-101, ""}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(testing::Message() << std::hex << row.code << " into " << row.room);
    EXPECT_EQ(encode(filename(), row.code, row.room), row.want);
  }
  EXPECT_EQ(encoded(U"abc_1"), "abc_1");
  EXPECT_EQ(encoded(U"a-b"), "a@002db");
}

TEST(charset_filename, DecodeTable) {
  // An escape cut short is told apart from a bad one: "@4e" asks for more with -104, while "@002D"
  // is refused because its hexadecimal digit is upper case. U+1FF4 decodes from two spellings,
  // "@zy" and "@1ff4".
  const struct {
    std::string bytes;
    Decoded want;
  } rows[] = {
      {"a", {1, 'a'}},      {"\0"s, {1, 0}},      {"@@@", {3, 0}},        {"@0G", {3, 0xC0}},
      {"@002D", {0, 0}},    {"@002d", {5, 0x2D}}, {"@", {-103, 0}},       {"@x", {-103, 0}},
      {"@4e", {-104, 0}},   {"@4e2", {-105, 0}},  {"@4e2d", {5, 0x4E2D}}, {"@1ff4", {5, 0x1FF4}},
      {"@zy", {3, 0x1FF4}}, {"-", {0, 0}},        {"\x80", {0, 0}},       {"@\0x"s, {0, 0}},
      {"", {-101, 0}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(testing::PrintToString(row.bytes));
    EXPECT_EQ(decode(filename(), row.bytes), row.want);
  }
}

TEST(charset_filename, EveryCodeDecodesAndEncodesBack) {
  size_t codes = 0;
  for (int index = 0; index < kFilenameCodeCount; ++index) {
    if (qn_filename_codes[index] == 0) continue;
    ++codes;
    // The index is a two-digit number in base 80, each digit written from 0x30 up. "@0G" has the
    // digits 0 and 0x47 - 0x30 = 23, so it is entry 23, U+00C0.
    const std::string code = {'@', static_cast<char>(0x30 + index / 80),
                              static_cast<char>(0x30 + index % 80)};
    ASSERT_EQ(decode(filename(), code), (Decoded{3, qn_filename_codes[index]})) << code;
    if (code == "@zy") continue;  // U+1FF4 encodes in the hexadecimal form
    ASSERT_EQ(encode(filename(), qn_filename_codes[index]), (Encoded{3, code})) << code;
  }
  EXPECT_EQ(codes, 1511u);
  // This sweep also reaches code 0, whose "@@@" the loop above passes over, and the codes that
  // need the hexadecimal form.
  for (uint64_t code = 0; code <= 0xFFFF; ++code) {
    const Encoded e = encode(filename(), code);
    ASSERT_GT(e.result, 0) << std::hex << code;
    ASSERT_EQ(decode(filename(), e.bytes), (Decoded{e.result, code})) << std::hex << code;
  }
}

TEST(charset_filename, CollationWorksOnTheEncodedBytes) {
  const CHARSET_INFO& cs = filename();
  EXPECT_EQ(compare_pad(cs, "abc", "ABC"), 0);
  EXPECT_EQ(compare_pad(cs, "a", "a  "), 0);
  // LIKE over the encoded bytes: each byte of an escape is a character of its own.
  EXPECT_EQ(charset_test::unicode::wildcmp(cs, "az", "a%"), 0);
  EXPECT_EQ(charset_test::unicode::wildcmp(cs, "@0G", "_0g"), 0);
  // The underscore takes '@' alone, which leaves "0G" unmatched.
  EXPECT_EQ(charset_test::unicode::wildcmp(cs, "@0G", "_"), 1);
  using charset_test::Text_pair;
  const std::vector<std::string> alphabet = {"a",   "A",   "b",     "_",   "1",     " ",
                                             "@0G", "@0g", "@002d", "@@@", "@4e2d", "z"};
  std::vector<Text_pair> pairs = {{"a", "A"}, {"@0G", "@0g"}, {"a  ", "a"}, {"a\t", "a"}};
  const auto random = charset_test::random_pairs(alphabet, 3000, 5, cs.id);
  pairs.insert(pairs.end(), random.begin(), random.end());
  // The LIKE-bounds property does not hold here: the maximum of 'a%' is '@ffff' over and over,
  // and '@' weighs below every letter.
  const charset_test::Pair_counts counts = charset_test::check_collation_pairs(cs, pairs);
  // Without equal pairs the checks on equal texts would pass without testing anything.
  EXPECT_GT(counts.equal, 0u);
  EXPECT_EQ(counts.keys_compared, pairs.size());
}

}  // namespace
