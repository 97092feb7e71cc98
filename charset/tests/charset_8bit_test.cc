// The operations of the single-byte charsets and their simple collations, on built-in records
// as a registry lookup hands them out.
#include <pthread.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "qn_charsets.h"
#include "qn_sort_key.h"
#include "records/wildcard_depth.h"
#include "tests/dynamic_symbols.h"
#include "tests/single_byte_records.h"

namespace {

// Runs the function tables of single-byte charset records on small inputs and checks both the
// return codes and what was written. The helpers turn strings into the begin and end pointers that
// the tables take, call through charset_ops or collation_ops, and hand back result and output
// together. Records come from the fixture's record() or from builtin(); a test that calls init or
// changes a field works on a copy, since records are shared. The wildcard tests also share the
// global hook qn_string_stack_guard and two counters, so they cannot run side by side in one
// process.
const uint8_t* bytes(const std::string& text) {
  return reinterpret_cast<const uint8_t*>(text.data());
}

struct Decoded {
  int result;
  uint64_t code;
};

Decoded decode(const CHARSET_INFO& cs, const std::string& text) {
  // No expectation here uses 0xDEAD, so a decoder that reports success without storing a code
  // fails the check on code instead of passing on a stray zero.
  uint64_t code = 0xDEAD;
  const int result =
      cs.charset_ops->decode_char(&cs, &code, bytes(text), bytes(text) + text.size());
  return {result, code};
}

struct Encoded {
  // 1 when the code point has a byte, 0 when the charset cannot represent it, -101 when there is
  // no room for output.
  int result;
  int byte;  // -1: nothing stored
};

// The buffers hold a single byte, so room may only be 0 or 1. With 0 the end pointer equals the
// start and the encoder must report a lack of room.
Encoded encode(const CHARSET_INFO& cs, uint64_t code, size_t room = 1) {
  // Two runs over different contents tell whether a byte was stored.
  uint8_t first[1] = {0xAA}, second[1] = {0x55};
  const int result = cs.charset_ops->encode_char(&cs, code, first, first + room);
  EXPECT_EQ(cs.charset_ops->encode_char(&cs, code, second, second + room), result);
  // An encoder that stores 0xAA leaves first looking untouched but turns second from 0x55 into
  // 0xAA, so the write is still noticed. Only when both keep their contents is the byte reported
  // as -1.
  const bool stored = first[0] != 0xAA || second[0] != 0x55;
  return {result, stored ? first[0] : -1};
}

// A built-in record as it is, for the charset tables without init (latin1, tis620).
const CHARSET_INFO& builtin(std::string_view name) {
  for (const CHARSET_INFO* cs : charset_8bit::builtin_records()) {
    if (cs->name == name) return *cs;
  }
  ADD_FAILURE() << "no built-in record " << name;
  // ADD_FAILURE marks the test as failed but does not leave the function, and a reference has to
  // bind to something, so the caller goes on with an arbitrary valid record.
  return qn_charset_latin1;
}

TEST_F(charset_8bit, DecodeAndEncodeThroughTheRecordsMaps) {
  const CHARSET_INFO& koi8r = record("koi8r_general_ci");
  EXPECT_EQ(decode(koi8r, "\xC1").result, 1);
  EXPECT_EQ(decode(koi8r, "\xC1").code, 0x0430u);
  EXPECT_EQ(encode(koi8r, 0x0430).result, 1);
  EXPECT_EQ(encode(koi8r, 0x0430).byte, 0xC1);
  // The code point is compared in full: U+10430 is not U+0430.
  EXPECT_EQ(encode(koi8r, 0x10430).result, 0);
  // The string is built with an explicit length because the literal "\0" would convert to an empty
  // string and test the no-input case instead.
  EXPECT_EQ(decode(koi8r, std::string(1, '\0')).result, 1);
  EXPECT_EQ(decode(koi8r, std::string(1, '\0')).code, 0u);
  EXPECT_EQ(decode(koi8r, "").result, -101);

  const CHARSET_INFO& cp1250 = record("cp1250_general_ci");
  EXPECT_EQ(decode(cp1250, "\x81").result, -1);  // undefined in Windows-1250
  EXPECT_EQ(encode(cp1250, 0x10041).result, 0);
  EXPECT_EQ(encode(cp1250, 0x0041).byte, 0x41);
  // Zero is a real character here, although a zero in unicode_map marks an undefined byte at any
  // other position. Encoding it must therefore succeed and store 0x00.
  EXPECT_EQ(encode(cp1250, 0).result, 1);
  EXPECT_EQ(encode(cp1250, 0).byte, 0x00);
  EXPECT_EQ(encode(cp1250, 0x00E6).result, 0);  // no byte maps to it
  // The lack of room is reported even though the character is representable, and nothing may be
  // written past the end.
  EXPECT_EQ(encode(cp1250, 0x0041, 0).result, -101);
  EXPECT_EQ(encode(cp1250, 0x0041, 0).byte, -1);

  // Where two bytes map to one code point, the lower one is its byte.
  const CHARSET_INFO& armscii8 = record("armscii8_general_ci");
  EXPECT_EQ(decode(armscii8, "\xA5").code, 0x28u);
  // A round trip can thus change the byte: 0xA5 decodes to 0x28, which encodes to 0x28 and not
  // back to 0xA5.
  EXPECT_EQ(encode(armscii8, 0x28).byte, 0x28);

  const CHARSET_INFO& ascii = record("ascii_general_ci");
  EXPECT_EQ(decode(ascii, "\x80").result, -1);
  EXPECT_EQ(encode(ascii, 0x80).result, 0);
}

TEST_F(charset_8bit, Latin1AndTis620UseTheirOwnTables) {
  const CHARSET_INFO& latin1 = builtin("latin1_bin");
  EXPECT_EQ(decode(latin1, "\x80").code, 0x20ACu);
  EXPECT_EQ(decode(latin1, "\x81").code, 0x0081u);
  EXPECT_EQ(decode(latin1, "\x81").result, 1);
  EXPECT_EQ(encode(latin1, 0x20AC).byte, 0x80);
  EXPECT_EQ(encode(latin1, 0x0081).byte, 0x81);
  EXPECT_EQ(encode(latin1, 0x0100).result, 0);
  // Callers must go by the result and not by the output byte, which is overwritten even though the
  // character was refused.
  EXPECT_EQ(encode(latin1, 0x0100).byte, 0x00);  // the page's 0 is stored
  EXPECT_EQ(encode(latin1, 0x3042).result, 0);
  // The low 16 bits are 0x20AC, which has the byte 0x80. A lookup that dropped the higher bits
  // would wrongly succeed.
  EXPECT_EQ(encode(latin1, 0x120AC).result, 0);
  EXPECT_EQ(encode(latin1, 0x41, 0).result, -101);

  const CHARSET_INFO& tis620 = builtin("tis620_bin");
  EXPECT_EQ(decode(tis620, "\xA1").code, 0x0E01u);
  EXPECT_EQ(decode(tis620, "\x80").code, 0x0080u);
  // Bytes without a character decode to the replacement character instead of failing. Several
  // bytes share it, so encoding it cannot restore the original: 0xA0 and 0xFC both decode to
  // U+FFFD, which encodes as 0xFF.
  EXPECT_EQ(decode(tis620, "\xA0").code, 0xFFFDu);
  EXPECT_EQ(decode(tis620, "\xFC").code, 0xFFFDu);
  EXPECT_EQ(encode(tis620, 0x0E01).byte, 0xA1);
  EXPECT_EQ(encode(tis620, 0xFFFD).byte, 0xFF);
  EXPECT_EQ(encode(tis620, 0x00E9).result, 0);
  EXPECT_EQ(encode(tis620, 0x10000).result, 0);
  EXPECT_EQ(encode(tis620, 0).result, 1);
}

// The pages of the reverse index: one per page of code points that a byte maps into, ordered
// by the number of bytes in them (most first, then by code point).
TEST_F(charset_8bit, ReverseIndexPutsTheMostUsedPageFirst) {
  for (const CHARSET_INFO* cs : charset_primaries()) {
    // The walk below needs an index derived from unicode_map, so records that use other operation
    // tables are left out.
    if (cs->charset_ops != &qn_charset_ops_8bit && cs->charset_ops != &qn_charset_ops_ascii) {
      continue;
    }
    SCOPED_TRACE(cs->name);
    std::map<unsigned, unsigned> bytes_in_page;
    for (unsigned b = 0; b < 256; ++b) {
      // Byte 0 counts towards page 0 although its map entry is zero; for other bytes a zero entry
      // means no character. A byte mapped to U+0430 counts towards page 0x04.
      if (b == 0 || cs->unicode_map[b] != 0) ++bytes_in_page[cs->unicode_map[b] >> 8];
    }
    const QN_UNICODE_RANGE* range = cs->unicode_reverse_index;
    ASSERT_NE(range, nullptr);
    size_t count = 0;
    unsigned previous_count = 256, previous_first = 0;
    // An entry with a null table ends the index, so its length is not stored anywhere else the
    // loop could read it.
    for (; range->table != nullptr; ++range, ++count) {
      const unsigned page = range->first >> 8;
      // A range must stay within one page of 256 code points, because the page number taken from
      // its first code point is used to look up the expected count.
      ASSERT_EQ(range->last >> 8, page);
      const unsigned in_page = bytes_in_page[page];
      EXPECT_TRUE(in_page < previous_count ||
                  (in_page == previous_count && range->first > previous_first));
      previous_count = in_page;
      previous_first = range->first;
    }
    EXPECT_EQ(count, bytes_in_page.size());
    // Every byte with a character is found through it.
    for (unsigned b = 1; b < 256; ++b) {
      const uint64_t code = cs->unicode_map[b];
      if (code == 0) continue;
      const Encoded back = encode(*cs, code);
      // The assertion ends the test before a byte of -1 could be used as an index into the map.
      ASSERT_EQ(back.result, 1) << b;
      // Code points are compared rather than bytes, since two bytes may map to one code point and
      // the encoder returns the lower of them.
      EXPECT_EQ(cs->unicode_map[back.byte], code) << b;
    }
  }
}

TEST_F(charset_8bit, CharsetInitNeedsTheMapsAndMemory) {
  // init writes into the record it is given, so it gets a copy and the shared built-in record
  // stays as it was.
  CHARSET_INFO cs = builtin("cp1250_bin");
  // Both fields start with wrong values, which proves that init sets them and does not merely
  // leave good ones in place.
  cs.pad_char_code = 0;
  cs.upcase_growth = 3;
  // init returns true on failure, so false is the success case here and in the checks below.
  EXPECT_FALSE(cs.charset_ops->init(&cs, &loader_, nullptr));
  EXPECT_EQ(cs.pad_char_code, ' ');
  EXPECT_EQ(cs.upcase_growth, 1);
  EXPECT_NE(cs.unicode_reverse_index, nullptr);

  // init fails with an allowance of 0 and also with 1, so it needs more than one allocation from
  // the loader and has to report a failure of the later one as well.
  for (int allowed : {0, 1}) {
    CHARSET_INFO copy = builtin("cp1250_bin");
    loader_.lasting_left = allowed;
    EXPECT_TRUE(copy.charset_ops->init(&copy, &loader_, nullptr)) << allowed;
  }
  // The limit is lifted again so that the failures below come from the missing maps and not from a
  // spent allowance.
  loader_.lasting_left = -1;
  CHARSET_INFO without_map = builtin("cp1250_bin");
  without_map.unicode_map = nullptr;
  EXPECT_TRUE(without_map.charset_ops->init(&without_map, &loader_, nullptr));
  CHARSET_INFO without_case = builtin("cp1250_bin");
  without_case.upper_map = nullptr;
  EXPECT_TRUE(without_case.charset_ops->init(&without_case, &loader_, nullptr));
}

TEST_F(charset_8bit, ByteCountsAndWellFormedLengths) {
  const CHARSET_INFO& cp1250 = record("cp1250_general_ci");
  const CHARSET_INFO& ascii = record("ascii_general_ci");
  const QN_CHARSET_OPS& ops = *cp1250.charset_ops;
  // The literal is split because a hex escape takes in all hex digits that follow: "\xC3cd" would
  // be read as one oversized escape.
  const std::string text =
      "ab\xC3"
      "cd";
  const char* begin = text.data();
  const char* end = begin + text.size();
  int error = -1;
  // For a charset in which each byte is a character, the answer is the smaller of the wanted count
  // and the length: 3 of 5 here, and 5 when 99 are asked for.
  EXPECT_EQ(ops.well_formed_length(&cp1250, begin, end, 3, &error), 3u);
  EXPECT_EQ(error, 0);
  EXPECT_EQ(ops.well_formed_length(&cp1250, begin, end, 99, &error), 5u);
  // The ASCII scan stops at the first byte above 0x7F and takes no notice of n: even n = 1 returns
  // 2, the two good bytes before 0xC3, with the error flag set.
  for (size_t n : {size_t{1}, size_t{2}, size_t{99}}) {
    EXPECT_EQ(ascii.charset_ops->well_formed_length(&ascii, begin, end, n, &error), 2u) << n;
    EXPECT_EQ(error, 1);
  }
  EXPECT_EQ(ascii.charset_ops->well_formed_length(&ascii, begin, begin + 2, 1, &error), 2u);
  EXPECT_EQ(error, 0);

  EXPECT_EQ(ops.char_count(&cp1250, begin, end), 5u);
  EXPECT_EQ(ops.display_cells(&cp1250, begin, end), 5u);
  // The caller has to compare the offset with the length itself, as 9 comes back for a text of 5
  // bytes.
  EXPECT_EQ(ops.char_offset(&cp1250, begin, end, 9), 9u);  // not clipped
  EXPECT_EQ(ops.mbcharlen(&cp1250, 0xC3), 1u);

  const auto trimmed = [&](const std::string& s) {
    return ops.length_without_trailing_spaces(&cp1250, s.data(), s.size());
  };
  // Runs of 20 and 17 spaces do not divide evenly by eight, so an implementation that strips whole
  // words also has to get the remaining bytes right.
  EXPECT_EQ(trimmed("a" + std::string(20, ' ')), 1u);
  EXPECT_EQ(trimmed(std::string(17, ' ')), 0u);
  // Only the space is stripped. The tab ends the scan, which also keeps the space in front of it.
  EXPECT_EQ(trimmed("a \t"), 3u);
  EXPECT_EQ(trimmed(""), 0u);
}

TEST_F(charset_8bit, ClassesAndCase) {
  const CHARSET_INFO& latin1 = record("latin1_swedish_ci");
  const QN_CHARSET_OPS& ops = *latin1.charset_ops;
  int char_class = -1;
  const uint8_t a = 'A';
  EXPECT_EQ(ops.char_type(&latin1, &char_class, &a, &a + 1), 1);
  EXPECT_EQ(char_class, CT_UPPER | CT_HEX);
  // With no input the class is reset to 0, so a caller that ignores the result does not act on the
  // class of the previous character.
  EXPECT_EQ(ops.char_type(&latin1, &char_class, &a, &a), -101);
  EXPECT_EQ(char_class, 0);

  // The sharp s has no upper case in the charset; y with diaeresis has (0x9F).
  char text[] =
      "stra\xDF"
      "e \xFF";
  // The text is converted in place and its length returned: four letters, the sharp s, then e,
  // space and 0xFF make 8. An unmapped character stays as it is, so the length cannot change.
  EXPECT_EQ(ops.upcase_cstr(&latin1, text), 8u);
  EXPECT_STREQ(text,
               "STRA\xDF"
               "E \x9F");
  EXPECT_EQ(ops.downcase_cstr(&latin1, text), 8u);
  EXPECT_STREQ(text,
               "stra\xDF"
               "e \xFF");

  std::string long_text = "Mixed Case Text Over Eight Bytes \xC0\xE0";
  // Source and destination are the same buffer, so the conversion must not write ahead of what it
  // has yet to read.
  EXPECT_EQ(
      ops.upcase(&latin1, long_text.data(), long_text.size(), long_text.data(), long_text.size()),
      long_text.size());
  EXPECT_EQ(long_text, "MIXED CASE TEXT OVER EIGHT BYTES \xC0\xC0");
  EXPECT_EQ(
      ops.downcase(&latin1, long_text.data(), long_text.size(), long_text.data(), long_text.size()),
      long_text.size());
  EXPECT_EQ(long_text, "mixed case text over eight bytes \xE0\xE0");
}

// With prefix set, b may end early and still match. The rule is one-sided: "abc" against "ab"
// gives 0, while "ab" against "abc" stays -1.
int compare(const CHARSET_INFO& cs, const std::string& a, const std::string& b,
            bool prefix = false) {
  return cs.collation_ops->compare(&cs, bytes(a), a.size(), bytes(b), b.size(), prefix);
}

int compare_pad(const CHARSET_INFO& cs, const std::string& a, const std::string& b) {
  return cs.collation_ops->compare_pad(&cs, bytes(a), a.size(), bytes(b), b.size());
}

TEST_F(charset_8bit, CompareAndCompareWithPadding) {
  const CHARSET_INFO& cs = record("latin1_swedish_ci");
  EXPECT_EQ(compare(cs, "abc", "ab"), 1);
  EXPECT_EQ(compare(cs, "abc", "ab", true), 0);
  EXPECT_EQ(compare(cs, "ab", "abc", true), -1);
  EXPECT_EQ(compare(cs, "ABC", "abc"), 0);
  EXPECT_LT(compare(cs, "abc", "abd"), 0);
  // Trailing spaces count in this comparison, and the result is -1 rather than the length
  // difference of -2.
  EXPECT_EQ(compare(cs, "ab", "ab  "), -1);

  // The shorter text is treated as if it went on with spaces, so what is left of the longer one is
  // weighed against the space.
  EXPECT_EQ(compare_pad(cs, "ab", "ab  "), 0);
  EXPECT_EQ(compare_pad(cs, "a   ", "a"), 0);
  // The tab weighs less than the space, the no-break space more.
  EXPECT_EQ(compare_pad(cs, "a\t", "a"), -1);
  EXPECT_EQ(compare_pad(cs, "a", "a\t"), 1);
  // The first extra byte is a space and ties, so the next one decides. A comparison that looked
  // only at the first extra byte would return 0.
  EXPECT_EQ(compare_pad(cs, "a \xA0", "a"), 1);
  EXPECT_EQ(compare_pad(cs, "a", "a  \xA0"), -1);
  EXPECT_GT(compare_pad(cs, "b", "a  "), 0);
  EXPECT_EQ(compare_pad(cs, "", ""), 0);
}

TEST_F(charset_8bit, HashIgnoresTrailingSpacesAndFoldsWeights) {
  const CHARSET_INFO& cs = record("latin1_swedish_ci");
  const auto hash = [&](const std::string& text) {
    // These seeds, 1 and 4, are the starting state for each hash, and they come back unchanged
    // when there is nothing to mix in.
    uint64_t nr1 = 1, nr2 = 4;
    cs.collation_ops->hash(&cs, bytes(text), text.size(), &nr1, &nr2);
    return std::pair(nr1, nr2);
  };
  EXPECT_EQ(hash(std::string(20, ' ')), std::pair(uint64_t{1}, uint64_t{4}));
  EXPECT_EQ(hash(""), hash(std::string(20, ' ')));
  // Texts that compare_pad calls equal must hash alike, whatever their case and number of trailing
  // spaces.
  EXPECT_EQ(hash("Abc"), hash("aBC" + std::string(11, ' ')));
  EXPECT_NE(hash("abc"), hash("abd"));
  EXPECT_NE(hash("a\t"), hash("a"));
  // One step per byte: a1 ^= ((a1 & 63) + a2) * w + (a1 << 8), a2 += 3.
  const uint64_t w = cs.collation_map['x'];
  // With the seeds this is 1 ^ (5 * w + 256), and the second value moves from 4 to 7.
  const uint64_t nr1 = 1 ^ (((1 & 63) + 4) * w + (uint64_t{1} << 8));
  EXPECT_EQ(hash("x"), std::pair(nr1, uint64_t{7}));
}

TEST_F(charset_8bit, SortKeysPadWithTheSpace) {
  const CHARSET_INFO& cs = record("latin1_swedish_ci");
  const auto key = [&](const std::string& text, size_t room, unsigned weights, unsigned flags) {
    std::vector<uint8_t> out(room, 0xEE);
    // The buffer is cut to the returned length. A byte that was counted but never written shows up
    // as 0xEE.
    out.resize(cs.collation_ops->make_sort_key(&cs, out.data(), out.size(), weights, bytes(text),
                                               text.size(), flags));
    return out;
  };
  const uint8_t a = cs.collation_map['a'], b = cs.collation_map['b'];
  EXPECT_EQ(cs.collation_map[' '], ' ');
  // Eight weights are asked for and the text supplies two, so six spaces follow even without the
  // flag.
  EXPECT_EQ(key("ab", 8, 8, 0), (std::vector<uint8_t>{a, b, 32, 32, 32, 32, 32, 32}));
  EXPECT_EQ(key("ab", 8, 2, 0), (std::vector<uint8_t>{a, b}));
  // The flag pads to the end of the buffer once the weights are used up: two weights, then six
  // spaces in a room of 8.
  EXPECT_EQ(key("ab", 8, 2, qn_sort_key_pad_flag),
            (std::vector<uint8_t>{a, b, 32, 32, 32, 32, 32, 32}));
  EXPECT_EQ(key("ab", 8, 4, 0), (std::vector<uint8_t>{a, b, 32, 32}));
  // The room limits the key before the weight count does, so the fourth weight is dropped and
  // nothing is written beyond the buffer.
  EXPECT_EQ(key("abab", 3, 4, 0), (std::vector<uint8_t>{a, b, a}));
  EXPECT_EQ(key("AB", 8, 1, 0), (std::vector<uint8_t>{a}));
  EXPECT_EQ(cs.collation_ops->sort_key_length(&cs, 10), 10u);

  // Of all the bits only 0x80 survives; the lower seven are discarded.
  EXPECT_EQ(qn_strxfrm_flag_normalize(0xFFFFFFFF), 0x80u);
  EXPECT_EQ(qn_strxfrm_flag_normalize(0x7F), 0u);
}

// Of the functions here only the flag normalisation is the library's interface; the others
// are reached through the records' tables.
TEST_F(charset_8bit, OnlyTheFlagNormalisationIsExported) {
  const auto symbols = charset_test::dynamic_symbols(QUARN_DEPS_LIBRARY);
  ASSERT_FALSE(symbols.empty());
  const auto normalize = symbols.find("qn_strxfrm_flag_normalize");
  ASSERT_NE(normalize, symbols.end());
  EXPECT_EQ(normalize->second, 'T');
  for (const char* internal : {"qn_compare_8bit", "qn_sort_key_pad", "qn_wildcmp_8bit",
                               "qn_parse_long_8bit", "qn_unicode_map_latin1"}) {
    EXPECT_EQ(symbols.count(internal), 0u) << internal;
  }
}

TEST_F(charset_8bit, CaseInsensitiveCompareAndSubstrings) {
  const CHARSET_INFO& cs = record("latin1_swedish_ci");
  const QN_COLLATION_OPS& ops = *cs.collation_ops;
  EXPECT_EQ(ops.compare_nocase_cstr(&cs, "Hello \xE9", "hELLO \xC9"), 0);
  EXPECT_LT(ops.compare_nocase_cstr(&cs, "a", "B"), 0);
  EXPECT_GT(ops.compare_nocase_cstr(&cs, "ab", "a"), 0);
  EXPECT_EQ(ops.compare_nocase_cstr(&cs, "", ""), 0);

  QN_SUBSTRING_MATCH match{99, 99};
  // An empty needle matches at the very start, and both fields must be overwritten, as they held
  // 99 before.
  EXPECT_EQ(ops.find_substring(&cs, "xxABC", 5, "", 0, &match, 1), 1u);
  EXPECT_EQ(match.byte_offset, 0u);
  EXPECT_EQ(match.char_count, 0u);
  EXPECT_EQ(ops.find_substring(&cs, "ab", 2, "abc", 3, &match, 1), 0u);
  EXPECT_EQ(ops.find_substring(&cs, "xxABC", 5, "abc", 3, &match, 1), 1u);
  // Offset and character count agree because a character is one byte here; "abc" is found after
  // the two bytes "xx".
  EXPECT_EQ(match.byte_offset, 2u);
  EXPECT_EQ(match.char_count, 2u);
  EXPECT_EQ(ops.find_substring(&cs, "xxABC", 5, "abd", 3, nullptr, 1), 0u);
  // A caller that only wants to know whether there is a match may pass no match array and a count
  // of 0, and still gets 1 for a hit.
  EXPECT_EQ(ops.find_substring(&cs, "xxABC", 5, "BC", 2, nullptr, 0), 1u);

  EXPECT_TRUE(ops.can_propagate(&cs, bytes("a"), 1));
}

struct Wild_case {
  const char* text;
  const char* pattern;
  // 0 is a match and any other value is not. A literal that differs gives 1, as does text left
  // over; -1 appears when the text runs out at a single wildcard or when the search behind a many
  // wildcard finds nothing.
  int result;
};

int wildcmp(const CHARSET_INFO& cs, const std::string& text, const std::string& pattern) {
  return cs.collation_ops->wildcmp(&cs, text.data(), text.data() + text.size(), pattern.data(),
                                   pattern.data() + pattern.size(), '\\', '_', '%');
}

TEST_F(charset_8bit, WildcardMatching) {
  const CHARSET_INFO& cs = record("latin1_swedish_ci");
  // "abcabd" against "%ab_" needs a second try: the first "ab" with c for the underscore leaves
  // "abd" over, so the search goes on to the "ab" at offset 3, where d completes the match. A lone
  // escape at the end of a pattern stands for itself.
  const Wild_case cases[] = {
      {"abc", "abc", 0},       {"ABC", "abc", 0},   {"abc", "ab", 1},      {"ab", "abc", 1},
      {"abc", "a%", 0},        {"abc", "%c", 0},    {"abc", "a_c", 0},     {"abc", "_", 1},
      {"", "_", -1},           {"", "%", 0},        {"", "", 0},           {"a", "", 1},
      {"abc", "%x", -1},       {"abc", "x%", 1},    {"abcabd", "%ab_", 0}, {"abc", "%%_%c", 0},
      {"a%c", "a\\%c", 0},     {"abc", "a\\%c", 1}, {"a\\", "a\\", 0},     {"ab", "a_%_", -1},
      {"\xC5sa", "\xE5s_", 0},  // case folds; accents that the order keeps apart do not
      {"\xE4", "a", 1},
  };
  for (const Wild_case& c : cases) {
    EXPECT_EQ(wildcmp(cs, c.text, c.pattern), c.result) << c.text << " LIKE " << c.pattern;
  }
}

// Records the deepest level that the hook was asked about, and refuses the levels from
// refuse_from on.
int deepest_asked = 0;
// The starting value lies far above the depths reached here, so the hook refuses nothing until a
// scope lowers it.
int refuse_from = 1 << 30;
int recording_guard(int depth) {
  deepest_asked = std::max(deepest_asked, depth);
  return depth >= refuse_from ? 1 : 0;
}

// Installs the recording hook for one block. The destructor sets the hook to null rather than to
// its former value, so scopes must not be nested: the end of the inner one would switch off the
// outer.
class Stack_guard_scope {
 public:
  explicit Stack_guard_scope(int refuse) {
    deepest_asked = 0;
    refuse_from = refuse;
    qn_string_stack_guard = &recording_guard;
  }
  ~Stack_guard_scope() { qn_string_stack_guard = nullptr; }
};

std::string repeated(const std::string& piece, size_t times) {
  std::string out;
  for (size_t i = 0; i < times; ++i) out += piece;
  return out;
}

TEST_F(charset_8bit, WildcardRecursionIsGuardedAndLimited) {
  const CHARSET_INFO& cs = record("latin1_swedish_ci");
  {
    Stack_guard_scope guard(1 << 30);
    EXPECT_EQ(wildcmp(cs, "aaaa", "%a%a%a"), 0);
    // The top call counts as level 1 and each of the three many wildcards adds a level, which
    // makes 4.
    EXPECT_EQ(deepest_asked, 4);
  }
  {
    Stack_guard_scope guard(4);
    // The text does match, but the third group would need level 4. A refusal gives -1, the same
    // value as some mismatches, so a caller cannot tell them apart.
    EXPECT_EQ(wildcmp(cs, "aaaa", "%a%a%a"), -1);
  }
  {
    Stack_guard_scope guard(1);
    EXPECT_EQ(wildcmp(cs, "a", "a"), -1);  // refused at the top
  }
  // Without a hook the library's own limit holds.
  const int limit = quarn::charset::kMaxWildcardDepth;
  // One group fewer than the limit, plus the top level, reaches the limit exactly and still
  // matches. One more group goes a level beyond it and gives -1, although the text fits the
  // pattern.
  const size_t below = static_cast<size_t>(limit) - 1;
  EXPECT_EQ(wildcmp(cs, std::string(below, 'a'), repeated("%a", below)), 0);
  EXPECT_EQ(wildcmp(cs, std::string(limit, 'a'), repeated("%a", limit)), -1);
}

// Runs fn on a thread with a stack of the given size.
int on_thread_with_stack(size_t stack_size, const std::function<int()>& fn) {
  struct Job {
    const std::function<int()>* fn;
    // The starting value is no result a matcher test expects, so a job that never ran would be
    // noticed.
    int result;
  } job{&fn, 12345};
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setstacksize(&attributes, stack_size);
  pthread_t thread;
  const int created = pthread_create(
      &thread, &attributes,
      [](void* argument) -> void* {
        auto* j = static_cast<Job*>(argument);
        j->result = (*j->fn)();
        return nullptr;
      },
      &job);
  pthread_attr_destroy(&attributes);
  // pthread_create returns a positive error number, which cannot be mistaken for the -1 that the
  // caller expects.
  if (created != 0) return created;
  // The job lives on this function's stack, so the thread has to finish before the function
  // returns.
  pthread_join(thread, nullptr);
  return job.result;
}

TEST_F(charset_8bit, HundredThousandManyGroupsFitASmallStack) {
  const CHARSET_INFO& cs = record("latin1_swedish_ci");
  const std::string text(100000, 'a');
  const std::string pattern = repeated("%a", 100000);
  // A level for each of the 100000 groups would leave under three bytes of stack per level in 256
  // KiB. The depth limit has to stop the descent long before that, and the price is -1 for a text
  // that does match.
  EXPECT_EQ(on_thread_with_stack(256 * 1024, [&] { return wildcmp(cs, text, pattern); }), -1);
}

struct Bounds {
  std::string min;
  std::string max;
  size_t min_length;
  size_t max_length;
};

Bounds like_bounds(const CHARSET_INFO& cs, const std::string& pattern, size_t result_length) {
  // Both buffers start full of question marks, so a position that like_bounds leaves unwritten
  // shows in the comparison.
  std::string min(result_length, '?'), max(result_length, '?');
  size_t min_length = 99, max_length = 99;
  EXPECT_FALSE(cs.collation_ops->like_bounds(&cs, pattern.data(), pattern.size(), '\\', '_', '%',
                                             result_length, min.data(), max.data(), &min_length,
                                             &max_length));
  return {min, max, min_length, max_length};
}

TEST_F(charset_8bit, LikeBoundsOfAPattern) {
  const CHARSET_INFO& cs = record("latin1_swedish_ci");
  const char m = static_cast<char>(cs.max_sort_code);
  const Bounds many = like_bounds(cs, "ab_d%", 8);
  // The length is given because the expected text contains zero bytes. The single wildcard becomes
  // 0 in the minimum and the largest character in the maximum; the many wildcard fills the rest in
  // the same way.
  EXPECT_EQ(many.min, std::string("ab\0d\0\0\0\0", 8));
  EXPECT_EQ(many.max, std::string("ab") + m + "d" + std::string(4, m));
  EXPECT_EQ(many.min_length, 8u);
  EXPECT_EQ(many.max_length, 8u);

  const Bounds fixed = like_bounds(cs, "abc", 8);
  // Without a wildcard both bounds are the text itself, padded with spaces to the full length,
  // while the reported lengths stay at 3.
  EXPECT_EQ(fixed.min, "abc     ");
  EXPECT_EQ(fixed.max, "abc     ");
  EXPECT_EQ(fixed.min_length, 3u);
  EXPECT_EQ(fixed.max_length, 3u);

  const Bounds escaped = like_bounds(cs, "a\\%b", 4);
  // The escape is dropped and the percent sign behind it is taken literally, so four pattern bytes
  // make three result bytes.
  EXPECT_EQ(escaped.min, "a%b ");
  EXPECT_EQ(escaped.min_length, 3u);

  // The result is full after four bytes, before the many wildcard is reached.
  const Bounds cut = like_bounds(cs, "abcdef%", 4);
  EXPECT_EQ(cut.min, "abcd");
  EXPECT_EQ(cut.min_length, 4u);

  // A NO PAD collation's minimum stops where the many wildcard stands. Under PAD SPACE a
  // binary one spans the whole length, since "ab_d\t" sorts below "ab_d".
  CHARSET_INFO binary = cs;
  binary.state |= CS_STATE_BINARY;
  EXPECT_EQ(like_bounds(binary, "ab_d%", 8).min_length, 8u);
  binary.pad_mode = QN_NO_PAD;
  // Four result bytes, "ab", 0 and "d", come before the many wildcard, so the minimum has length 4
  // although the buffer is still filled to 8.
  EXPECT_EQ(like_bounds(binary, "ab_d%", 8).min_length, 4u);
  EXPECT_EQ(like_bounds(binary, "ab_d%", 8).max_length, 8u);
}

TEST_F(charset_8bit, CollationInitFindsTheLargestCharacter) {
  // The exported default record holds, compiled in, what its init computes.
  CHARSET_INFO latin1 = builtin("latin1_swedish_ci");
  // The record already holds the right answer, so it is overwritten first; otherwise an init that
  // did nothing would pass.
  latin1.max_sort_code = 255;
  EXPECT_FALSE(latin1.collation_ops->init(&latin1, &loader_, nullptr));
  EXPECT_EQ(latin1.max_sort_code, qn_charset_latin1.max_sort_code);
  EXPECT_EQ(qn_charset_latin1.max_sort_code, 0xB5u);  // the micro sign weighs most
  const uint8_t* weights = latin1.collation_map;
  for (unsigned b = 0; b < 256; ++b) {
    // Lower bytes must weigh strictly less and only higher ones may tie, which makes 0xB5 the
    // first byte of the greatest weight.
    EXPECT_TRUE(weights[b] < weights[0xB5] || (weights[b] == weights[0xB5] && b >= 0xB5)) << b;
  }

  // The others start from 255 and get the lowest byte of the greatest weight.
  CHARSET_INFO ascii = builtin("ascii_general_ci");
  ascii.max_sort_code = 255;
  EXPECT_FALSE(ascii.collation_ops->init(&ascii, &loader_, nullptr));
  // Upper and lower case share a weight, and Z (0x5A) comes before z (0x7A), so the upward scan
  // settles on Z.
  EXPECT_EQ(ascii.max_sort_code, static_cast<uint64_t>('Z'));
  EXPECT_EQ(record("ascii_general_ci").max_sort_code, static_cast<uint64_t>('Z'));

  // A byte that the field named before keeps it when its weight is already the greatest.
  CHARSET_INFO z = builtin("ascii_general_ci");
  z.max_sort_code = 'z';
  // The byte in the field is replaced only by one of strictly greater weight. Z merely ties with
  // z, so z stays.
  EXPECT_FALSE(z.collation_ops->init(&z, &loader_, nullptr));
  EXPECT_EQ(z.max_sort_code, static_cast<uint64_t>('z'));

  CHARSET_INFO without_map = builtin("ascii_general_ci");
  without_map.collation_map = nullptr;
  EXPECT_TRUE(without_map.collation_ops->init(&without_map, &loader_, nullptr));
}

}  // namespace
