// The Japanese charsets sjis, cp932, ujis and eucjpms: byte rules, display cells, conversions
// through the records' slots (against glibc's iconv as a second source), case, and their
// _japanese_ci collations.
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "multibyte/mb_ops.h"
#include "tests/cjk_slots.h"
#include "tests/collation_pair_check.h"
#include "tests/glibc_decoder.h"
#include "tests/language_collations.h"
#include "tests/single_byte_records.h"
#include "tests/test_records.h"

namespace {

using charset_test::builtin_record;
using charset_test::bytes_of_code;
using charset_test::compare;
using charset_test::compare_pad;
using charset_test::decode_slot;
using charset_test::encode_slot;
using namespace std::string_literals;

TEST(charset_japanese, DecodeRows) {
  const charset_test::Decode_row rows[] = {
      {"sjis_japanese_ci", "\x5C", 1, 0x5C},
      {"sjis_japanese_ci", "\x81\x5F", 2, 0x5C},
      {"sjis_japanese_ci", "\xB1", 1, 0xFF71},
      {"sjis_japanese_ci", "\x80", 0, 0},
      {"sjis_japanese_ci", "\xA0", 0, 0},
      {"sjis_japanese_ci", "\xFD", 0, 0},
      {"cp932_japanese_ci", "\x81\x60", 2, 0xFF5E},
      {"cp932_japanese_ci", "\xB1", 1, 0xFF71},
      {"cp932_japanese_ci", "\x81\x7F", 0, 0},
      {"cp932_japanese_ci", "\x81", -102, 0},
      {"cp932_japanese_ci", "\x81\x27", 0, 0},
      {"cp932_japanese_ci", "\x85\x40", -2, 0},  // well formed, no character
      {"cp932_japanese_ci", "", -101, 0},
      {"ujis_japanese_ci", "\x8E\xB1", 2, 0xFF71},
      {"ujis_japanese_ci", "\x8F\xB0\xA1", 3, 0x4E02},
      {"ujis_japanese_ci", "\x8F\xB0", -103, 0},
      {"ujis_japanese_ci", "\x8F", -103, 0},
      {"ujis_japanese_ci", "\x8F\x27", 0, 0},  // the quote is not swallowed
      {"ujis_japanese_ci", "\x8F\xB0\x27", 0, 0},
      {"ujis_japanese_ci", "\x8F\xA1\xA1", -3, 0},
      {"ujis_japanese_ci", "\xA1\xC0", 2, 0x5C},
      {"ujis_japanese_ci", "\x8F\xA2\xB7", 3, 0xFF5E},
      {"ujis_japanese_ci", "\xA9\xA1", -2, 0},
      {"ujis_japanese_ci", "\xA4\x41", 0, 0},
      {"ujis_japanese_ci", "\x8E\xA0", 0, 0},
      {"ujis_japanese_ci", "\x8E", -102, 0},
      {"ujis_japanese_ci", "\xA4", -102, 0},
      {"ujis_japanese_ci", "\x80", 0, 0},
      {"ujis_japanese_ci", "\xF5\xA1", 2, 0xE000},
      {"ujis_japanese_ci", "\x8F\xF5\xA1", 3, 0xE3AC},
      {"eucjpms_japanese_ci", "\xA1\xC1", 2, 0xFF5E},
      {"eucjpms_japanese_ci", "\xAD\xA1", 2, 0x2460},
      {"eucjpms_japanese_ci", "\x8F\xF3\xF3", 3, 0x2170},
      {"eucjpms_japanese_ci", "\x8F\x27", 0, 0},
      {"eucjpms_japanese_ci", "\x8E\xDF", 2, 0xFF9F},
  };
  charset_test::expect_decodes(rows);
}

TEST(charset_japanese, EncodeRows) {
  const charset_test::Encode_row rows[] = {
      {"sjis_japanese_ci", 0x5C, 8, 2, "\x81\x5F"},
      {"sjis_japanese_ci", 0x5C, 1, -102, ""},
      {"sjis_japanese_ci", 0xFF3C, 8, 0, ""},
      {"sjis_japanese_ci", 0xFF71, 1, 1, "\xB1"},
      {"cp932_japanese_ci", 0x5C, 8, 1, "\x5C"},
      {"cp932_japanese_ci", 0xFF3C, 8, 2, "\x81\x5F"},
      {"cp932_japanese_ci", 0x2170, 8, 2, "\xFA\x40"},  // the code page's choice
      {"cp932_japanese_ci", 0x10000, 8, 0, ""},
      {"cp932_japanese_ci", 0xFF5E, 1, -102, ""},
      {"cp932_japanese_ci", 0xFF5E, 0, -101, ""},
      {"ujis_japanese_ci", 0xE000, 8, 2, "\xF5\xA1"},
      {"ujis_japanese_ci", 0xE3AC, 8, 3, "\x8F\xF5\xA1"},
      {"ujis_japanese_ci", 0xE3AC, 2, -103, ""},
      {"ujis_japanese_ci", 0x4E02, 8, 3, "\x8F\xB0\xA1"},
      {"ujis_japanese_ci", 0xFF71, 8, 2, "\x8E\xB1"},
      {"ujis_japanese_ci", 0xFF71, 1, -102, ""},
      {"ujis_japanese_ci", 0xFF3C, 8, 0, ""},
      {"ujis_japanese_ci", 0x5C, 8, 1, "\x5C"},
      {"ujis_japanese_ci", 0x10000, 8, 0, ""},
      {"eucjpms_japanese_ci", 0xFF5E, 8, 2, "\xA1\xC1"},
      {"eucjpms_japanese_ci", 0x2160, 8, 2, "\xAD\xB5"},
  };
  charset_test::expect_encodes(rows);
}

TEST(charset_japanese, WellFormedLengthAndDisplayCells) {
  const charset_test::Well_formed_row rows[] = {
      {"sjis_japanese_ci", "a\xB1\x82\x60", 4, 0},
      {"sjis_japanese_ci", "a\x81\x7F", 1, 1},
      {"cp932_japanese_ci", "\x80", 0, 1},
      {"cp932_japanese_ci", "\xA0", 0, 1},
      {"cp932_japanese_ci", "a\x81", 1, 1},
      {"ujis_japanese_ci", "\xA4", 0, 1},
      {"eucjpms_japanese_ci", "\xA4", 0, 1},
      {"ujis_japanese_ci", "a\x8E\xB1\xA4\xA2\x8F\xB0\xA1", 8, 0},
      {"ujis_japanese_ci", "\x8E\xA0", 0, 1},  // 8E only before A1-DF, as decoding has it
      {"eucjpms_japanese_ci", "\x8E\xA0", 0, 1},
      {"ujis_japanese_ci", "\x8F\xB0", 0, 1},
  };
  charset_test::expect_well_formed(rows);
  const struct {
    const char* collation;
    std::string text;
    size_t cells;
  } cells[] = {
      {"sjis_japanese_ci", "a\xB1\x82\x60", 4},  // ASCII and half-width kana one, a pair two
      {"cp932_japanese_ci", "\x81", 2},
      {"ujis_japanese_ci", "a\x8E\xB1\xA4\xA2\x8F\xB0\xA1", 6},
      {"eucjpms_japanese_ci", "\x8E\xB1\x8E\xB2", 2},
  };
  for (const auto& row : cells) {
    const CHARSET_INFO& cs = builtin_record(row.collation);
    EXPECT_EQ(
        cs.charset_ops->display_cells(&cs, row.text.data(), row.text.data() + row.text.size()),
        row.cells)
        << row.collation << testing::PrintToString(row.text);
  }
}

TEST(charset_japanese, ConversionKeepsTheByteAfterAStrayLead) {
  const charset_test::Conversion_row rows[] = {
      {"sjis_japanese_ci", "\x81'x", "?'x", 1},
      {"sjis_japanese_ci", "\x81\"x", "?\"x", 1},
      {"sjis_japanese_ci", "\x81\\x", "\xE2\x80\x95x", 0},  // 0x5C is a trail: U+2015
      {"cp932_japanese_ci", "\x81'x", "?'x", 1},
      {"cp932_japanese_ci", "\x81\"x", "?\"x", 1},
      {"cp932_japanese_ci", "\x81\\x", "\xE2\x80\x95x", 0},
      {"ujis_japanese_ci", "\xA4'x", "?'x", 1},
      {"ujis_japanese_ci", "\xA4\"x", "?\"x", 1},
      {"ujis_japanese_ci", "\xA4\\x", "?\\x", 1},
      {"ujis_japanese_ci", "\x8F'x", "?'x", 1},
      {"ujis_japanese_ci", "\x8F\xA4\\x", "??\\x", 2},
      {"eucjpms_japanese_ci", "\xA4'x", "?'x", 1},
      {"eucjpms_japanese_ci", "\x8E\"x", "?\"x", 1},
      {"eucjpms_japanese_ci", "\xA4\\x", "?\\x", 1},
  };
  charset_test::expect_conversions(rows);
}

// Every code of the charset: the one-byte codes, the pairs and, in EUC-JP, 8F and two bytes.
std::vector<uint32_t> every_code(bool euc) {
  std::vector<uint32_t> codes;
  for (uint32_t code = 0; code <= 0xFFFF; ++code) codes.push_back(code);
  if (euc) {
    for (uint32_t code = 0x8FA1A1; code <= 0x8FFEFE; ++code) codes.push_back(code);
  }
  return codes;
}

struct Shared {
  size_t code_points = 0;  // code points with several codes
  std::map<uint64_t, std::vector<uint32_t>> samples;
  std::set<uint64_t> shared;
};

// decode_char gives each code's code point; encode_char gives it back, or, where several codes
// share it, the code that choose names.
template <typename Choose>
Shared check_round_trip(const CHARSET_INFO& cs, bool euc, Choose choose) {
  std::map<uint64_t, std::vector<uint32_t>> codes_of;
  for (const uint32_t code : every_code(euc)) {
    const std::string bytes = bytes_of_code(code);
    const charset_test::Decoded got = decode_slot(cs, bytes);
    if (got.result != static_cast<int>(bytes.size())) continue;
    codes_of[got.code_point].push_back(code);
  }
  Shared shared;
  for (const auto& [point, codes] : codes_of) {
    const uint32_t expected = codes.size() > 1 ? choose(point, codes) : codes[0];
    if (codes.size() > 1) {
      ++shared.code_points;
      shared.shared.insert(point);
      if (point < 0x80 || shared.samples.size() < 4) shared.samples[point] = codes;
    }
    EXPECT_EQ(encode_slot(cs, point).bytes, bytes_of_code(expected))
        << cs.name << std::hex << " U+" << point;
  }
  for (uint64_t point = 0x80; point <= 0xFFFF; ++point) {
    const charset_test::Encoded code = encode_slot(cs, point);
    if (code.result <= 0) continue;
    EXPECT_EQ(decode_slot(cs, code.bytes).code_point, point) << cs.name << std::hex << point;
  }
  return shared;
}

uint32_t lowest(uint64_t, const std::vector<uint32_t>& codes) { return codes[0]; }

// The code points of eucjpms with several codes: characters of row AD (the NEC row) that row A2
// or the rows 8F F3-F4 hold as well, and the fullwidth tilde (A1 C1, 8F A2 B7). Two-byte codes
// are the lower ones.
const std::set<uint64_t> kEucjpmsShared = {
    0x2116, 0x2121, 0x2160, 0x2161, 0x2162, 0x2163, 0x2164, 0x2165, 0x2166, 0x2167, 0x2168, 0x2169,
    0x221A, 0x2220, 0x2229, 0x222A, 0x222B, 0x2235, 0x2252, 0x2261, 0x22A5, 0x3231, 0xFF5E};

TEST(charset_japanese, EveryCodeConvertsBothWaysThroughTheSlots) {
  // sjis: the backslash has the byte 5C and the pair 81 5F, and writes the pair.
  const Shared sjis =
      check_round_trip(builtin_record("sjis_japanese_ci"), false,
                       [](uint64_t point, const std::vector<uint32_t>& codes) -> uint32_t {
                         return point == '\\' ? 0x815F : codes[0];
                       });
  EXPECT_EQ(sjis.code_points, 1u);
  // ujis: the backslash is also A1 C0, and writes the byte.
  const Shared ujis = check_round_trip(builtin_record("ujis_japanese_ci"), true, lowest);
  EXPECT_EQ(ujis.code_points, 1u);
  EXPECT_EQ(ujis.samples.at('\\'), (std::vector<uint32_t>{0x5C, 0xA1C0}));
  // eucjpms: the duplicates of its map (the NEC and IBM rows of the code page among them)
  // encode to their lowest code.
  const Shared eucjpms = check_round_trip(builtin_record("eucjpms_japanese_ci"), true, lowest);
  EXPECT_EQ(eucjpms.code_points, kEucjpmsShared.size());
  EXPECT_EQ(eucjpms.shared, kEucjpmsShared);
  // cp932: 396 code points with several codes encode to the code page's choice, which only
  // glibc's WINDOWS-31J gives (the map's choices were read from it, so this half is not
  // independent; Python's cp932 picks the lowest code, U+2170 to EE EF).
  charset_test::Glibc_encoder windows_31j("WINDOWS-31J");
  ASSERT_TRUE(windows_31j.ok());
  size_t not_lowest = 0;
  const Shared cp932 = check_round_trip(
      builtin_record("cp932_japanese_ci"), false,
      [&windows_31j, &not_lowest](uint64_t point, const std::vector<uint32_t>& codes) {
        const std::string bytes = windows_31j.encode(static_cast<uint32_t>(point));
        uint32_t code = 0;
        for (const char c : bytes) code = code << 8 | static_cast<uint8_t>(c);
        not_lowest += code != codes[0];
        return code;
      });
  EXPECT_EQ(cp932.code_points, 396u);
  EXPECT_EQ(not_lowest, 373u);
}

struct Second_source {
  const char* collation;
  const char* iconv_name;
  bool euc;
  std::set<uint32_t> differences;  // the library's deviations from glibc
  bool single_bytes = true;        // compare the one-byte codes as well
};

std::set<uint32_t> user_rows() {
  std::set<uint32_t> codes;
  for (uint32_t row = 0xF5; row <= 0xFE; ++row) {
    for (uint32_t cell = 0xA1; cell <= 0xFE; ++cell) {
      codes.insert(row << 8 | cell);
      codes.insert(0x8F0000 | row << 8 | cell);
    }
  }
  return codes;
}

TEST(charset_japanese, DecodingAgreesWithGlibc) {
  // glibc decodes the C1 controls; here they are no characters.
  std::set<uint32_t> controls;
  for (uint32_t byte = 0x80; byte <= 0x9F; ++byte) {
    if (byte != 0x8E && byte != 0x8F) controls.insert(byte);
  }
  std::set<uint32_t> ujis = user_rows();
  ujis.merge(std::set<uint32_t>(controls));
  ujis.insert(0xA1C0);  // the backslash
  const Second_source sources[] = {
      {"cp932_japanese_ci", "WINDOWS-31J", false, {}},
      // glibc's SJIS has the yen sign and the overline at 5C and 7E: only pairs compare.
      {"sjis_japanese_ci", "SJIS", false, {0x815F}, false},
      {"ujis_japanese_ci", "EUC-JP", true, ujis},
      // Its map was read from glibc; its byte rules were not.
      {"eucjpms_japanese_ci", "EUC-JP-MS", true, controls},
  };
  for (const Second_source& source : sources) {
    SCOPED_TRACE(source.collation);
    const CHARSET_INFO& cs = builtin_record(source.collation);
    charset_test::Glibc_decoder glibc(source.iconv_name);
    ASSERT_TRUE(glibc.ok());
    std::set<uint32_t> differences;
    for (const uint32_t code : every_code(source.euc)) {
      if (code <= 0xFF && !source.single_bytes) continue;
      const std::string bytes = bytes_of_code(code);
      const charset_test::Decoded ours = decode_slot(cs, bytes);
      const uint32_t point = ours.result == static_cast<int>(bytes.size())
                                 ? static_cast<uint32_t>(ours.code_point)
                                 : 0;
      if (point != glibc.decode(bytes)) differences.insert(code);
    }
    EXPECT_EQ(differences, source.differences);
  }
}

TEST(charset_japanese, EncodingAgreesWithGlibc) {
  const CHARSET_INFO& cs = builtin_record("cp932_japanese_ci");
  charset_test::Glibc_encoder glibc("WINDOWS-31J");
  charset_test::Glibc_decoder glibc_decoder("WINDOWS-31J");
  ASSERT_TRUE(glibc.ok());
  ASSERT_TRUE(glibc_decoder.ok());
  size_t one_way = 0;
  for (uint32_t point = 0; point <= 0xFFFF; ++point) {
    if (point >= 0xD800 && point <= 0xDFFF) continue;
    const charset_test::Encoded ours = encode_slot(cs, point);
    const std::string theirs = glibc.encode(point);
    if (ours.result == 0 && !theirs.empty()) {
      // glibc writes nine code points that no code decodes to as a near code (U+00A5 as 5C):
      // those have no code here.
      ASSERT_NE(glibc_decoder.decode(theirs), point) << std::hex << "U+" << point;
      ++one_way;
      continue;
    }
    ASSERT_EQ(ours.bytes, theirs) << std::hex << "U+" << point;
  }
  EXPECT_EQ(one_way, 9u);
}

TEST(charset_japanese, CaseMapping) {
  auto convert_case = [](const char* collation, std::string text, bool upper) {
    const CHARSET_INFO& cs = builtin_record(collation);
    const size_t growth = upper ? cs.upcase_growth : cs.downcase_growth;
    const auto op = upper ? cs.charset_ops->upcase : cs.charset_ops->downcase;
    if (op == &qn_upcase_mb || op == &qn_downcase_mb) {  // in place
      op(&cs, text.data(), text.size(), text.data(), text.size());
      return text;
    }
    std::string out(text.size() * growth, '\0');
    out.resize(op(&cs, text.data(), text.size(), out.data(), out.size()));
    return out;
  };
  EXPECT_EQ(convert_case("ujis_japanese_ci", "\xA2\xF2", false), "\x8F\xAB\xA9");  // Å to å
  EXPECT_EQ(convert_case("eucjpms_japanese_ci", "\xA2\xF2", false), "\x8F\xAB\xA9");
  EXPECT_EQ(convert_case("ujis_japanese_ci", "a\xA3\xE1", true), "A\xA3\xC1");
  EXPECT_EQ(convert_case("ujis_japanese_ci", "\x8F\xAB\xA9", true), "\x8F\xAA\xA9");
  EXPECT_EQ(convert_case("sjis_japanese_ci", "a\x82\x81", true), "A\x82\x60");
  EXPECT_EQ(convert_case("cp932_japanese_ci", "\x87\x54", false), "\xFA\x40");
}

TEST(charset_japanese, Collations) {
  const CHARSET_INFO& cp932 = builtin_record("cp932_japanese_ci");
  EXPECT_EQ(compare(cp932, "\x82\x60", "\x82\x81"), -1);  // fullwidth A and a, by code
  EXPECT_EQ(compare(cp932, "a", "A"), 0);
  EXPECT_EQ(compare_pad(cp932, "\x82\x60  ", "\x82\x60"), 0);
  EXPECT_EQ(compare(cp932, "\x82\x60x", "\x82\x60", true), 0);
  EXPECT_EQ(cp932.collation_ops->compare_nocase_cstr(&cp932, "ab\x82\x60", "AB\x82\x60"), 0);
  const CHARSET_INFO& sjis = builtin_record("sjis_japanese_ci");
  EXPECT_EQ(compare(sjis, "\x81\x5F", "\\"), 1);
  EXPECT_EQ(compare(sjis, "\xB1", "\x81\x40"), 1);  // by bytes: B1 after 81
  const CHARSET_INFO& ujis = builtin_record("ujis_japanese_ci");
  EXPECT_EQ(compare(ujis, "\xA4\xA2", "\x8F\xB0\xA1"), 1);  // by bytes
  EXPECT_EQ(compare(ujis, "a", "A"), 0);
  EXPECT_EQ(ujis.collation_ops->compare_nocase_cstr(&ujis, "a\x8F\xB0\xA1", "A\x8F\xB0\xA1"), 0);
  EXPECT_EQ(charset_test::wildcmp(ujis, "\x8F\xB0\xA1", "_"), 0);
  EXPECT_EQ(charset_test::wildcmp(cp932, "\x81\x5C", "_"), 0);
}

TEST(charset_japanese, CollationsKeepThePairContracts) {
  using charset_test::Text_pair;
  const std::vector<Text_pair> common = {{"a", "A"}, {"a ", "a"}, {"a\t", "a"}, {"", "  "}};
  const struct {
    const char* name;
    std::vector<std::string> alphabet;
  } rows[] = {
      {"sjis_japanese_ci",
       {"a", "A", " ", "\t", "\\", "\x81\x5F", "\x81\x5C", "\xB1", "\x82\x60", "\x82\x81", "\x80"}},
      {"cp932_japanese_ci",
       {"a", "A", " ", "\t", "\\", "\x87\x54", "\xFA\x40", "\xEE\xEF", "\xB1", "\x82\x60", "\xFD"}},
      {"ujis_japanese_ci",
       {"a", "A", " ", "\t", "\xA4\xA2", "\x8E\xB1", "\x8F\xB0\xA1", "\xA1\xC0", "\\", "\x80"}},
      {"eucjpms_japanese_ci",
       {"a", "A", " ", "\t", "\xA1\xC1", "\x8E\xB1", "\x8F\xF3\xF3", "\xAD\xA1", "\xFF"}},
  };
  for (const auto& row : rows) {
    charset_test::expect_pair_contracts(builtin_record(row.name), common, row.alphabet);
  }
}

// The records of the Japanese and Korean charsets are handed out ready by the registry.
class charset_japanese_registry : public charset_8bit {};

TEST_F(charset_japanese_registry, HandsOutEveryRecordReady) {
  const unsigned ids[] = {13, 88, 95, 96, 12, 91, 97, 98, 19, 85};
  charset_test::expect_ready_records(ids);
}

}  // namespace
