// The maps of the East-Asian charsets that were read from Python's codecs, against glibc's
// iconv, which their generator did not read for them. eucjpms has no second source: glibc is
// its source, and Python has no codec for it.
#include <algorithm>
#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "tables/cjk_code_tables.h"
#include "tests/cjk_test_tables.h"
#include "tests/gb18030_2022_codes.h"
#include "tests/glibc_decoder.h"

namespace {

using charset_test::Glibc_decoder;

std::set<uint32_t> codes_from_to(uint32_t first, uint32_t last, uint32_t trail_first,
                                 uint32_t trail_last) {
  std::set<uint32_t> codes;
  for (uint32_t code = first; code <= last; ++code) {
    if ((code & 0xFF) >= trail_first && (code & 0xFF) <= trail_last) codes.insert(code);
  }
  return codes;
}

struct Second_source {
  const char* charset;
  const char* iconv_name;
  std::set<uint32_t> differences;  // the library's deviations from glibc
  // The code ranges compared; every code when empty.
  std::vector<std::pair<uint32_t, uint32_t>> compared = {};

  [[nodiscard]] bool compares(uint32_t code) const {
    return compared.empty() || std::any_of(compared.begin(), compared.end(), [code](auto range) {
             return code >= range.first && code <= range.second;
           });
  }
};

TEST(charset_cjk_tables, MapsAgreeWithGlibc) {
  // ujis: the backslash, and the user rows of both planes, which glibc leaves without
  // characters.
  std::set<uint32_t> ujis = codes_from_to(0xF5A1, 0xFEFE, 0xA1, 0xFE);
  ujis.merge(codes_from_to(0x8FF5A1, 0x8FFEFE, 0xA1, 0xFE));
  ujis.insert(0xA1C0);
  const Second_source kSources[] = {
      {"gb2312", "EUC-CN", {}},
      {"gbk", "GBK", {}},
      {"euckr", "CP949", {}},
      {"cp932", "WINDOWS-31J", {}},
      {"sjis", "SJIS", {0x815F}},  // the backslash
      {"ujis", "EUC-JP", ujis},
      // glibc's BIG5 is another variant in its symbols and kana; the Han characters agree.
      {"big5", "BIG5", {}, {{0xA440, 0xC67E}, {0xC940, 0xF9DC}}},
  };
  for (const Second_source& source : kSources) {
    SCOPED_TRACE(source.charset);
    const charset_test::Cjk_charset& cs = charset_test::charset(source.charset);
    Glibc_decoder glibc(source.iconv_name);
    ASSERT_TRUE(glibc.ok());
    std::set<uint32_t> differences;
    for (const bool codes_8f : {false, true}) {
      const QN_CJK_DECODE_TABLE& table = codes_8f ? cs.tables.decode_8f : cs.tables.decode;
      for (const uint32_t code : charset_test::rectangle(table, codes_8f)) {
        if (!source.compares(code)) continue;
        if (charset_test::decode(cs, code) != glibc.decode(charset_test::code_bytes(code))) {
          differences.insert(code);
        }
      }
    }
    EXPECT_EQ(differences, source.differences);
  }
}

std::string four_bytes(uint32_t code) {
  return {static_cast<char>(code >> 24), static_cast<char>(code >> 16 & 0xFF),
          static_cast<char>(code >> 8 & 0xFF), static_cast<char>(code & 0xFF)};
}

// glibc's GB18030 is the 2022 edition (tests/gb18030_2022_codes.h).
TEST(charset_cjk_tables, Gb18030Is2005EditionWhereGlibcIs2022) {
  Glibc_decoder glibc("GB18030");
  ASSERT_TRUE(glibc.ok());
  std::set<uint32_t> two_byte, four_byte;
  for (unsigned lead = 0x81; lead <= 0xFE; ++lead) {
    for (unsigned trail = 0x40; trail <= 0xFE; ++trail) {
      if (trail == 0x7F) continue;
      const std::string bytes = {static_cast<char>(lead), static_cast<char>(trail)};
      if (quarn::charset::cjk_decode(qn_gb18030_decode_2, lead, trail) != glibc.decode(bytes)) {
        two_byte.insert(lead << 8 | trail);
      }
    }
  }
  for (uint32_t index = 0; index <= quarn::charset::kGb18030SupplementaryLast; ++index) {
    // The supplementary planes are one linear run: a sample of them suffices.
    if (index > 39419 && index < quarn::charset::kGb18030SupplementaryFirst) continue;
    if (index >= quarn::charset::kGb18030SupplementaryFirst && index % 97 != 0) continue;
    const uint32_t code = quarn::charset::gb18030_four_byte_code(index);
    if (quarn::charset::gb18030_four_byte_code_point(index) != glibc.decode(four_bytes(code))) {
      four_byte.insert(code);
    }
  }
  EXPECT_EQ(two_byte, charset_test::kGb18030TwoByte2022);
  EXPECT_EQ(four_byte, charset_test::kGb18030FourByte2022);
}

}  // namespace
