// Conversion, repertoire and prefix-index helpers over the single-byte charsets.
#include <string>

#include <gtest/gtest.h>

#include "qn_charset_conv.h"
#include "tests/single_byte_records.h"

namespace {

// Checks three groups of helpers on records that the fixture looks up by collation name. The
// conversion cases go through convert(), which returns the written text together with the error
// count, so that each case can check both. The repertoire and prefix cases call their helpers
// directly.
struct Converted {
  std::string text;
  unsigned errors;
};

// The target comes first, as in qn_convert. dst_length caps the output, and the text is cut to the
// returned byte count; a count beyond the bytes really written would leave '#' fill in the result.
Converted convert(const CHARSET_INFO& to, const std::string& src, const CHARSET_INFO& from,
                  size_t dst_length = 64) {
  std::string dst(dst_length, '#');
  // No case expects 999, so a call that leaves the count unset fails.
  unsigned errors = 999;
  dst.resize(qn_convert(dst.data(), dst.size(), &to, src.data(), src.size(), &from, &errors));
  return {dst, errors};
}

TEST_F(charset_8bit, ConvertsBetweenSingleByteCharsets) {
  const CHARSET_INFO& latin1 = record("latin1_swedish_ci");
  const CHARSET_INFO& cp1250 = record("cp1250_general_ci");
  const CHARSET_INFO& koi8r = record("koi8r_general_ci");
  const CHARSET_INFO& cp1251 = record("cp1251_general_ci");
  const CHARSET_INFO& swe7 = record("swe7_swedish_ci");

  // ASCII text between two ASCII-compatible records: min(source, target) bytes, no errors.
  const std::string ascii = "SELECT 1 FROM t WHERE a < 'x'";
  Converted copied = convert(cp1250, ascii, latin1);
  EXPECT_EQ(copied.text, ascii);
  EXPECT_EQ(copied.errors, 0u);
  Converted cut = convert(cp1250, ascii, latin1, 6);
  // Running out of room after 6 of the 29 bytes is not a conversion error.
  EXPECT_EQ(cut.text, "SELECT");
  EXPECT_EQ(cut.errors, 0u);

  Converted accented = convert(cp1250, "A\xE9\xE6", latin1);  // é is in both; æ only in latin1
  EXPECT_EQ(accented.text, "A\xE9?");
  EXPECT_EQ(accented.errors, 1u);
  // An undefined byte becomes '?'.
  Converted undefined = convert(latin1, "a\x81z", cp1250);
  EXPECT_EQ(undefined.text, "a?z");
  EXPECT_EQ(undefined.errors, 1u);
  Converted cyrillic = convert(cp1251, "\xC1\xE1", koi8r);  // а and А
  // KOI8-R 0xC1 is U+0430, which is 0xE0 in cp1251; 0xE1 is U+0410, which is 0xC0.
  EXPECT_EQ(cyrillic.text, "\xE0\xC0");
  EXPECT_EQ(cyrillic.errors, 0u);
  // swe7 keeps no ASCII fast path: its brackets are letters.
  Converted swedish = convert(latin1, "[x]", swe7);
  // Byte 0x5B decodes to U+00C4 and 0x5D to U+00C5; copying the bytes unchanged would give "[x]".
  EXPECT_EQ(swedish.text, "\xC4x\xC5");
  EXPECT_EQ(swedish.errors, 0u);
}

TEST_F(charset_8bit, RepertoireOfTextsAndCharsets) {
  const CHARSET_INFO& latin1 = record("latin1_swedish_ci");
  const CHARSET_INFO& ascii = record("ascii_general_ci");
  EXPECT_EQ(qn_string_repertoire(&latin1, "", 0), REPERTOIRE_ASCII);
  EXPECT_EQ(qn_string_repertoire(&latin1, "plain", 5), REPERTOIRE_ASCII);
  // One byte above 0x7F is enough to leave the ASCII repertoire.
  EXPECT_EQ(qn_string_repertoire(&latin1, "caf\xE9", 4), REPERTOIRE_UNICODE);
  EXPECT_EQ(qn_charset_repertoire(&ascii), REPERTOIRE_ASCII);
  EXPECT_EQ(qn_charset_repertoire(&latin1), REPERTOIRE_UNICODE);
}

TEST_F(charset_8bit, PrefixIndexCandidates) {
  const CHARSET_INFO& cs = record("latin1_swedish_ci");
  const struct {
    std::string pattern;
    bool candidate;
    // Characters before the first unescaped '%', expected even when the pattern is no candidate:
    // "a%b" gives 1. An escape and its character count as one, so a\%% gives 2.
    size_t prefix_chars;
  } rows[] = {
      {"abc%", true, 3}, {"a%b", false, 1},        {"", true, 0},
      {"abc", true, 3},  {"\xE9t\xE9%%", true, 3}, {"a\\%%", true, 2},
  };
  for (const auto& row : rows) {
    size_t prefix_chars = 99;
    EXPECT_EQ(qn_is_prefixidx_cand(&cs, row.pattern.data(), row.pattern.data() + row.pattern.size(),
                                   '\\', '%', &prefix_chars),
              row.candidate)
        << row.pattern;
    EXPECT_EQ(prefix_chars, row.prefix_chars) << row.pattern;
  }
}

}  // namespace
