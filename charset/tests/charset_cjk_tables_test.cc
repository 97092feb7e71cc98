// The generated conversion tables and case pages of the East-Asian multibyte charsets: every
// mapped code converts both ways, the codes the charsets are defined with, and the case pages,
// also through the generic case operations on the built-in records.
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "multibyte/mb_ops.h"
#include "qn_charset_info.h"
#include "tables/cjk_code_tables.h"
#include "tests/cjk_test_tables.h"
#include "tests/test_records.h"

namespace {

using charset_test::builtin_record;
using charset_test::charset;
using charset_test::Cjk_charset;
using charset_test::code_bytes;
using charset_test::decode;
using charset_test::encode;
using charset_test::kCharsets;
using charset_test::kEucThreeByte;
using charset_test::rectangle;
using quarn::charset::cjk_decode;
using quarn::charset::gb18030_encode;
using quarn::charset::gb18030_four_byte_code;
using quarn::charset::gb18030_four_byte_code_point;
using quarn::charset::Gb18030Code;

// Both directions are walked: each code of the rectangles goes through decode and encode, then
// each point from U+0080 to U+FFFF through encode and decode. Only points are compared, because
// several codes may share one character. In big5 both 0xA15A and 0xA2CC decode to U+FFFD, while
// encoding U+FFFD gives 0xA2CE, so asking for the same code back would fail.
TEST(charset_cjk_tables, EveryMappedCodeRoundTrips) {
  // The multibyte codes that decode to ASCII: the backslashes of sjis and ujis.
  const std::set<std::pair<std::string, uint32_t>> kAsciiCodes = {{"sjis", 0x815F},
                                                                  {"ujis", 0xA1C0}};
  for (const Cjk_charset& cs : kCharsets) {
    SCOPED_TRACE(cs.name);
    size_t counts[2] = {0, 0};
    for (const bool codes_8f : {false, true}) {
      // The second pass takes the three-byte codes behind the lead byte 8F, which have a decode
      // table of their own. The flag also indexes counts, so two-byte codes land in counts[0] and
      // three-byte codes in counts[1].
      for (const uint32_t code :
           rectangle(codes_8f ? cs.tables.decode_8f : cs.tables.decode, codes_8f)) {
        const uint32_t point = decode(cs, code);
        // Zero stands for a code without a character. Such cells are neither checked nor counted
        // here, which leaves it to the totals below to notice a character that has gone missing.
        if (point == 0) continue;
        ++counts[codes_8f];
        const std::string bytes = code_bytes(code);
        // The byte rules and the tables must agree on the length: a code that is mapped but not
        // accepted here could be decoded by the table and yet be split by code that steps through
        // text.
        ASSERT_EQ(cs.is_mb_char(nullptr, bytes.data(), bytes.data() + bytes.size()), bytes.size())
            << std::hex << code << " is no character by the byte rules";
        // An ASCII point is written as its single byte, so no round trip is asked of these codes.
        // They must be the listed ones, which makes a new multibyte code that decodes to ASCII
        // fail here.
        if (point < 0x80) {
          EXPECT_TRUE(kAsciiCodes.contains({cs.name, code})) << std::hex << code;
          continue;
        }
        // Zero from encode would mean that a character can be read but not written. The assertion
        // comes before the decode so that a missing code is reported as such.
        const uint32_t back = encode(cs, point);
        ASSERT_NE(back, 0u) << std::hex << code << " U+" << point;
        EXPECT_EQ(decode(cs, back), point) << std::hex << code << " U+" << point;
      }
    }
    EXPECT_EQ(counts[0], cs.two_byte_codes);
    EXPECT_EQ(counts[1], cs.three_byte_codes);
    // The first loop tries encode only with points that some code decodes to. This one finds the
    // opposite mistake, an encode entry whose code decodes to nothing or to another character.
    for (uint32_t point = 0x80; point <= 0xFFFF; ++point) {
      const uint32_t code = encode(cs, point);
      if (code != 0) {
        EXPECT_EQ(decode(cs, code), point) << std::hex << "U+" << point;
      }
    }
  }
}

// The rule is stricter here than for the other charsets: each valid code must come back as exactly
// the same bytes and length. A point with two codes, or a code shared between the two-byte table
// and the four-byte ranges, would break it.
TEST(charset_cjk_tables, Gb18030EveryCodeRoundTrips) {
  size_t two_byte = 0;
  for (unsigned lead = 0x81; lead <= 0xFE; ++lead) {
    // Trail bytes 7F and FF are visited although no code ends in them, to show that the table
    // answers 0 there and that its indexing stays right around the gap.
    for (unsigned trail = 0x40; trail <= 0xFF; ++trail) {
      const uint16_t point = cjk_decode(qn_gb18030_decode_2, lead, trail);
      const bool valid = trail != 0x7F && trail != 0xFF;
      ASSERT_EQ(point != 0, valid) << std::hex << lead << trail;  // all valid codes are mapped
      if (!valid) continue;
      ++two_byte;
      const Gb18030Code code = gb18030_encode(point);
      EXPECT_EQ(code.length, 2u);
      EXPECT_EQ(code.bytes, lead << 8 | trail);
    }
  }
  // There are 126 lead bytes, 81 to FE, and 190 trail bytes, 40 to FE without 7F: 126 * 190 =
  // 23940.
  EXPECT_EQ(two_byte, 23940u);
  for (uint32_t index = 0; index <= quarn::charset::kGb18030LinearLast; ++index) {
    const uint32_t point = gb18030_four_byte_code_point(index);
    // The first range ends at 84 31 A4 39, which is U+FFFF: 3 * 12600 + 1 * 1260 + 35 * 10 + 9 =
    // 39419. The second covers the supplementary planes from 90 30 81 30, index 15 * 12600 =
    // 189000. The indexes between and behind them are well-formed four-byte codes without a
    // character.
    const bool mapped = index <= 39419 || (index >= quarn::charset::kGb18030SupplementaryFirst &&
                                           index <= quarn::charset::kGb18030SupplementaryLast);
    // An assertion ends the test at the first wrong index. With more than a million indexes, a
    // shifted range would otherwise print a failure for nearly each of them.
    ASSERT_EQ(point != 0, mapped) << index;
    if (!mapped) continue;
    const Gb18030Code code = gb18030_encode(point);
    ASSERT_EQ(code.length, 4u) << index;
    ASSERT_EQ(code.bytes, gb18030_four_byte_code(index)) << index;
  }
  // Every code point but the surrogates has a code.
  for (uint32_t point = 0x80; point <= 0xFFFF; ++point) {
    const Gb18030Code code = gb18030_encode(point);
    ASSERT_EQ(code.length == 0, point >= 0xD800 && point <= 0xDFFF) << std::hex << point;
  }
}

// The same row type serves both directions. Decode rows go from code to code_point; encode rows go
// from code_point to code, where a code of 0 means that the charset cannot write the character.
struct Probe {
  const char* charset;
  uint32_t code;
  uint32_t code_point;  // 0: the code has no character
};

// Round trips cannot notice a character that is wrong in both directions, so these rows pin single
// values. Many are places where related charsets part: 0xA1A4 is U+30FB in gb2312 but U+00B7 in
// gbk, and 0x815F is the backslash in sjis but U+FF3C in cp932.
TEST(charset_cjk_tables, CodesTheCharsetsAreDefinedWith) {
  const Probe kDecodes[] = {
      {"big5", 0xA440, 0x4E00},    {"big5", 0xA15A, 0xFFFD},
      {"big5", 0xA2CC, 0xFFFD},    {"big5", 0xA451, 0x5341},
      {"big5", 0xA1C0, 0x32A3},    {"big5", 0xC87E, 0},
      {"big5", 0xF9D6, 0x7881},    {"big5", 0xF9DC, 0x5AFA},
      {"big5", 0xF9DD, 0},         {"gb2312", 0xB0A1, 0x554A},
      {"gb2312", 0xA1A4, 0x30FB},  {"gb2312", 0xA1AA, 0x2015},
      {"gbk", 0x8140, 0x4E02},     {"gbk", 0xA1A4, 0x00B7},
      {"gbk", 0xA1AA, 0x2014},     {"gbk", 0xFE4F, 0xFA29},
      {"gbk", 0xFE50, 0},          {"gbk", 0xAAA1, 0},
      {"euckr", 0xB0A1, 0xAC00},   {"euckr", 0x8141, 0xAC02},
      {"euckr", 0xC8FE, 0xD79D},   {"euckr", 0xA9A5, 0x0131},
      {"euckr", 0x815B, 0},        {"euckr", 0xC9A1, 0},
      {"sjis", 0x815F, 0x005C},    {"sjis", 0x8160, 0x301C},
      {"sjis", 0xB1, 0xFF71},      {"cp932", 0x815F, 0xFF3C},
      {"cp932", 0x8160, 0xFF5E},   {"cp932", 0xB1, 0xFF71},
      {"cp932", 0xF040, 0xE000},   {"cp932", 0x8754, 0x2160},
      {"cp932", 0xFA40, 0x2170},   {"cp932", 0x817F, 0},
      {"ujis", 0x8FB0A1, 0x4E02},  {"ujis", 0xA1C0, 0x005C},
      {"ujis", 0xA2F2, 0x212B},    {"ujis", 0x8FABA9, 0x00E5},
      {"ujis", 0xF5A1, 0xE000},    {"ujis", 0x8FF5A1, 0xE3AC},
      {"ujis", 0x8FA2B7, 0xFF5E},  {"ujis", 0xA1C1, 0x301C},
      {"eucjpms", 0xA1C1, 0xFF5E}, {"eucjpms", 0xA1DD, 0xFF0D},
      {"eucjpms", 0xA1F1, 0xFFE0}, {"eucjpms", 0xA2CC, 0xFFE2},
      {"eucjpms", 0xADA1, 0x2460}, {"eucjpms", 0x8FF3F3, 0x2170},
      {"eucjpms", 0xF5A1, 0xE000}, {"eucjpms", 0x8FF5A1, 0xE3AC},
      {"eucjpms", 0xA1C0, 0xFF3C},
  };
  for (const Probe& probe : kDecodes) {
    EXPECT_EQ(decode(charset(probe.charset), probe.code), probe.code_point)
        << probe.charset << std::hex << " " << probe.code;
  }
  // Encoding needs rows of its own because it has to choose among duplicate codes and may refuse a
  // point. U+2170 must become 0xFA40 in cp932, and sjis must have no code for U+FF3C, since its
  // 0x815F already decodes to the ASCII backslash.
  const Probe kEncodes[] = {
      {"big5", 0xA440, 0x4E00},    {"big5", 0xA2CE, 0xFFFD},   {"big5", 0xA1C0, 0x32A3},
      {"big5", 0, 0x2574},         {"gb2312", 0xB0A1, 0x554A}, {"gbk", 0xA1A4, 0x00B7},
      {"euckr", 0xB0A1, 0xAC00},   {"sjis", 0, 0xFF3C},        {"sjis", 0xB1, 0xFF71},
      {"cp932", 0x815F, 0xFF3C},   {"cp932", 0xFA40, 0x2170},  {"cp932", 0x81E0, 0x2252},
      {"cp932", 0, 0x00A5},        {"ujis", 0, 0xFF3C},        {"ujis", 0xF5A1, 0xE000},
      {"ujis", 0x8FF5A1, 0xE3AC},  {"ujis", 0, 0xFF71},        {"eucjpms", 0xA1C1, 0xFF5E},
      {"eucjpms", 0xADB5, 0x2160},
  };
  for (const Probe& probe : kEncodes) {
    EXPECT_EQ(encode(charset(probe.charset), probe.code_point), probe.code)
        << probe.charset << std::hex << " U+" << probe.code_point;
  }
}

TEST(charset_cjk_tables, Gb18030CodesTheCharsetIsDefinedWith) {
  EXPECT_EQ(gb18030_four_byte_code_point(0), 0x80u);  // 81 30 81 30
  const struct {
    uint32_t bytes;
    uint32_t code_point;  // 0: none (the decoder answers U+003F)
  } kFourByte[] = {{0x81308130, 0x0080},  {0x81308638, 0x00C0},   {0x8135F437, 0xE7C7},
                   {0x90308130, 0x10000}, {0xE3329A35, 0x10FFFF}, {0xE3329A36, 0},
                   {0x8431A530, 0},       {0x8431A439, 0xFFFF},   {0xFE39FE39, 0}};
  // Each row goes from bytes to linear index, back to bytes, and on to the point. For 81 30 86 38
  // the index is 5 * 10 + 8 = 58. The point is U+00C0 and not U+0080 + 58 = U+00BA, because six
  // points in between have two-byte codes and take no index.
  for (const auto& probe : kFourByte) {
    const uint32_t b = probe.bytes;
    const uint32_t index =
        quarn::charset::gb18030_linear_index(b >> 24, b >> 16 & 0xFF, b >> 8 & 0xFF, b & 0xFF);
    // The arithmetic between bytes and index must hold for codes without a character too, such as
    // FE 39 FE 39, so this is expected of every row.
    EXPECT_EQ(gb18030_four_byte_code(index), b);
    EXPECT_EQ(gb18030_four_byte_code_point(index), probe.code_point) << std::hex << b;
  }
  // These three values belong to the 2005 edition of the standard. The first ties in with the rows
  // above: 0xA8BC is U+1E3F, which leaves U+E7C7 to the four-byte code 81 35 F4 37. Changing one
  // without the other would give a point two codes or none.
  EXPECT_EQ(cjk_decode(qn_gb18030_decode_2, 0xA8, 0xBC), 0x1E3F);
  EXPECT_EQ(cjk_decode(qn_gb18030_decode_2, 0xFE, 0x51), 0xE816);
  EXPECT_EQ(cjk_decode(qn_gb18030_decode_2, 0xA6, 0xD9), 0xE78D);
  // A length of 0 means that there is no code, as for the surrogate U+D800 and for U+110000 just
  // past the last code point. ASCII is answered by the encoder itself, with length 1.
  const struct {
    uint32_t code_point;
    Gb18030Code code;
  } kEncodes[] = {{0x00E0, {2, 0xA8A4}},     {0x00C0, {4, 0x81308638}}, {0x1E3F, {2, 0xA8BC}},
                  {0xE7C7, {4, 0x8135F437}}, {0xD800, {0, 0}},          {0x10FFFF, {4, 0xE3329A35}},
                  {0x110000, {0, 0}},        {0x9FA6, {4, 0x82358F33}}, {0xE5E5, {2, 0xA3A0}},
                  {0x41, {1, 0x41}}};
  for (const auto& probe : kEncodes) {
    const Gb18030Code code = gb18030_encode(probe.code_point);
    EXPECT_EQ(code.length, probe.code.length) << std::hex << probe.code_point;
    EXPECT_EQ(code.bytes, probe.code.bytes) << std::hex << probe.code_point;
  }
}

// The pages of a case table that are present.
std::set<unsigned> present_pages(const QN_CASE_PAGES& pages) {
  std::set<unsigned> present;
  // The upper byte of the largest code is the last page, so 0xFFFF gives pages 0 to 0xFF and
  // 0x1FFFF gives 0 to 0x1FF. The pointer array must have an entry for each of them; a null entry
  // is a page without case data.
  for (unsigned page = 0; page <= pages.largest >> 8; ++page) {
    if (pages.pages[page] != nullptr) present.insert(page);
  }
  return present;
}

// The page sets are compared exactly, so an extra page fails as well as a missing one. A page is
// the lead byte of a two-byte code; the three-byte codes of ujis and eucjpms follow from 0x100 on,
// by their middle byte.
TEST(charset_cjk_tables, CasePagesAreThoseTheCharsetsAreDefinedWith) {
  const struct {
    const char* charset;
    const QN_CASE_PAGES& pages;
    uint64_t largest;
    std::set<unsigned> present;
  } kCases[] = {
      {"big5", qn_case_pages_big5, 0xFFFF, {0xA2, 0xA3, 0xC7}},
      {"gb2312", qn_case_pages_gb2312, 0xFFFF, {0xA2, 0xA3, 0xA6, 0xA7, 0xA8}},
      {"gbk", qn_case_pages_gbk, 0xFFFF, {0xA2, 0xA3, 0xA6, 0xA7}},
      {"euckr", qn_case_pages_euckr, 0xFFFF, {0xA3, 0xA5, 0xA7, 0xA8, 0xA9, 0xAC}},
      {"sjis", qn_case_pages_sjis, 0xFFFF, {0x81, 0x82, 0x83, 0x84}},
      {"cp932", qn_case_pages_cp932, 0xFFFF, {0x81, 0x82, 0x83, 0x84, 0x87, 0xEE, 0xFA}},
      {"ujis",
       qn_case_pages_ujis,
       0x1FFFF,
       {0xA2, 0xA3, 0xA6, 0xA7, 0x1A6, 0x1A7, 0x1A9, 0x1AA, 0x1AB}},
      {"eucjpms",
       qn_case_pages_eucjpms,
       0x1FFFF,
       {0xA2, 0xA3, 0xA6, 0xA7, 0xAD, 0x1A6, 0x1A7, 0x1A9, 0x1AA, 0x1AB, 0x1F3, 0x1F4}},
  };
  for (const auto& expected : kCases) {
    SCOPED_TRACE(expected.charset);
    EXPECT_EQ(expected.pages.largest, expected.largest);
    EXPECT_EQ(present_pages(expected.pages), expected.present);
    const Cjk_charset& cs = charset(expected.charset);
    // Every entry is its character's: the code point of the code, and case codes that are
    // characters of the charset.
    for (const unsigned page : expected.present) {
      for (unsigned low = 0; low < 256; ++low) {
        // Page 0x1AB with low byte A9 becomes 0x8FABA9, and page 0xA3 with C1 becomes 0xA3C1.
        const uint32_t code =
            (page >= 0x100 ? kEucThreeByte | (page - 0x100) << 8 : page << 8) | low;
        const QN_CASE_ENTRY& entry = expected.pages.pages[page][low];
        const uint32_t point = decode(cs, code);
        // The sort field holds the Unicode point, unlike upper and lower, which hold codes of the
        // charset. For a cell without a character it must be 0.
        ASSERT_EQ(entry.sort, point) << std::hex << code;
        if (point == 0) {
          EXPECT_EQ(entry.upper | entry.lower, 0u) << std::hex << code;
          continue;
        }
        // Characters without case are held to this too, so neither field may be left at 0 for
        // them: a zero case code would turn the character into no character at all.
        EXPECT_NE(decode(cs, entry.upper), 0u) << std::hex << code;
        EXPECT_NE(decode(cs, entry.lower), 0u) << std::hex << code;
      }
    }
  }
  const QN_CASE_ENTRY& a = qn_case_pages_gb2312.pages[0xA3][0xC1];
  EXPECT_EQ(a.upper, 0xA3C1u);
  EXPECT_EQ(a.lower, 0xA3E1u);
  EXPECT_EQ(a.sort, 0xFF21u);
}

// Case conversion of a text through a record's case pages by the generic operations.
std::string convert(const char* collation, std::string text, bool upper) {
  const CHARSET_INFO& cs = builtin_record(collation);
  // Case conversion can lengthen a character, so the target has twice the room of the source. In
  // ujis the two bytes A2 F2 become the three bytes 8F AB A9, which fit into the four given here.
  std::string out(text.size() * 2, '\0');
  const auto op = upper ? qn_upcase_mb_varlen : qn_downcase_mb_varlen;
  out.resize(op(&cs, text.data(), text.size(), out.data(), out.size()));
  return out;
}

// Several rows change the length of the text: the dotless i of euckr shrinks from two bytes to the
// single byte I, and the angstrom sign of ujis grows from two to three. The ujis pair is also not
// symmetric: A2 F2 lowers to 8F AB A9, which uppers to 8F AA A9.
TEST(charset_cjk_tables, CasePagesConvertTheRecordsCharacters) {
  const struct {
    const char* collation;
    std::string text;
    bool upper;
    std::string converted;
  } kCases[] = {
      {"gb2312_chinese_ci", "\xA3\xE1", true, "\xA3\xC1"},
      {"gbk_chinese_ci", "\xA6\xC1", true, "\xA6\xA1"},    // Greek alpha
      {"big5_chinese_ci", "\xA3\x44", false, "\xA3\x5C"},  // Greek alpha
      {"euckr_korean_ci", "\xA3\xE1", true, "\xA3\xC1"},
      {"euckr_korean_ci", "\xA9\xA5", true, "I"},  // dotless i
      {"sjis_japanese_ci", "\x82\x81", true, "\x82\x60"},
      {"cp932_japanese_ci", "\x87\x54", false, "\xFA\x40"},     // roman numeral one
      {"ujis_japanese_ci", "\xA2\xF2", false, "\x8F\xAB\xA9"},  // angstrom sign to a-ring
      {"ujis_japanese_ci", "\x8F\xAB\xA9", true, "\x8F\xAA\xA9"},
      {"eucjpms_japanese_ci", "\xAD\xB5", false, "\x8F\xF3\xF3"},
  };
  for (const auto& test : kCases) {
    EXPECT_EQ(convert(test.collation, test.text, test.upper), test.converted)
        << test.collation << " " << testing::PrintToString(test.text);
  }
}

// gb18030 is tested apart from the other charsets because its entries are found from the
// character's bytes, and their upper and lower fields are not codes yet.
TEST(charset_cjk_tables, Gb18030CasePages) {
  EXPECT_EQ(present_pages(qn_case_pages_gb18030),
            (std::set<unsigned>{0x00, 0x01, 0x02, 0x03, 0x04, 0x10, 0x1D, 0x1E, 0x1F, 0x20, 0x23,
                                0x2A, 0x2B, 0x51, 0x52, 0xA2, 0xA3, 0xA6, 0xA7, 0xA8, 0xE6}));
  struct Case {
    std::vector<uint8_t> bytes;
    Gb18030Code upper;
    Gb18030Code lower;
  };
  // The first two rows are the two halves of one pair and must give the same answers, though one
  // is found from a two-byte code and the other from a four-byte one.
  const Case kCases[] = {
      {{0xA8, 0xA4}, {4, 0x81308638}, {2, 0xA8A4}},              // a-grave
      {{0x81, 0x30, 0x86, 0x38}, {4, 0x81308638}, {2, 0xA8A4}},  // A-grave
      {{0xA3, 0xE1}, {2, 0xA3C1}, {2, 0xA3E1}},                  // fullwidth a
      {{'a'}, {1, 'A'}, {1, 'a'}},
      {{0x90, 0x30, 0xEB, 0x34}, {4, 0x9030E734}, {4, 0x9030EB34}},  // Deseret small long i
  };
  for (const Case& test : kCases) {
    SCOPED_TRACE(testing::PrintToString(test.bytes));
    const QN_CASE_ENTRY* entry =
        quarn::charset::gb18030_case_entry(test.bytes.data(), test.bytes.size());
    ASSERT_NE(entry, nullptr);
    // The stored value has to go through this function before it can be compared or written, since
    // it alone yields both the bytes and their length, here 1, 2 or 4.
    const Gb18030Code upper = quarn::charset::gb18030_case_value_code(entry->upper);
    const Gb18030Code lower = quarn::charset::gb18030_case_value_code(entry->lower);
    EXPECT_EQ(upper.length, test.upper.length);
    EXPECT_EQ(upper.bytes, test.upper.bytes);
    EXPECT_EQ(lower.length, test.lower.length);
    EXPECT_EQ(lower.bytes, test.lower.bytes);
  }
}

}  // namespace
