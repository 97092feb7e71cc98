// The generated tables of the single-byte charsets and their simple collations, against the
// rules they were made by and against sources their generators did not read.
#include <iconv.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "catalogue/ascii_byte_tables.h"
#include "qn_charsets.h"
#include "tables/code_tables_8bit.h"
#include "tests/collation_pair_check.h"
#include "tests/single_byte_records.h"

namespace {

// One record of every single-byte charset: the primary collation, initialised (latin1's and
// tis620's conversions need no init, and tis620's primary collation is not a simple one).
std::vector<const CHARSET_INFO*> one_record_per_charset() {
  std::vector<const CHARSET_INFO*> records;
  std::set<std::string> seen;
  for (const CHARSET_INFO* cs : charset_8bit::builtin_records()) {
    if (!charset_8bit::is_single_byte(*cs) || !seen.insert(cs->charset_name).second) continue;
    const bool needs_init = cs->charset_ops->init != nullptr;
    records.push_back(needs_init ? &charset_8bit::record(cs->name) : cs);
  }
  return records;
}

// Code point of each byte through the record's decoder; 0 where it has none.
std::vector<uint64_t> decoded(const CHARSET_INFO& cs) {
  std::vector<uint64_t> codes(256, 0);
  for (unsigned b = 0; b < 256; ++b) {
    const uint8_t byte = static_cast<uint8_t>(b);
    uint64_t code = 0;
    if (cs.charset_ops->decode_char(&cs, &code, &byte, &byte + 1) == 1) codes[b] = code;
  }
  return codes;
}

int encoded(const CHARSET_INFO& cs, uint64_t code) {
  uint8_t byte = 0;
  return cs.charset_ops->encode_char(&cs, code, &byte, &byte + 1) == 1 ? byte : -1;
}

// Bytes that share their code point with a lower byte, and the byte that it encodes to.
const std::map<std::string, std::map<unsigned, unsigned>> kSharedCodePoints = {
    {"armscii8", {{0xA4, 0x29}, {0xA5, 0x28}, {0xA9, 0x2E}, {0xAB, 0x2C}, {0xAC, 0x2D}}},
    // The bytes that TIS-620 leaves undefined above 0x9F decode to U+FFFD, which is 0xFF.
    {"tis620",
     {{0xA0, 0xFF},
      {0xDB, 0xFF},
      {0xDC, 0xFF},
      {0xDD, 0xFF},
      {0xDE, 0xFF},
      {0xFC, 0xFF},
      {0xFD, 0xFF},
      {0xFE, 0xFF}}},
};

TEST_F(charset_8bit, EveryCharacterRoundTrips) {
  size_t charsets = 0;
  for (const CHARSET_INFO* cs : one_record_per_charset()) {
    SCOPED_TRACE(cs->charset_name);
    ++charsets;
    const std::vector<uint64_t> codes = decoded(*cs);
    const auto shared = kSharedCodePoints.find(cs->charset_name);
    for (unsigned b = 0; b < 256; ++b) {
      if (b != 0 && codes[b] == 0) continue;
      const int back = encoded(*cs, codes[b]);
      ASSERT_GE(back, 0) << "byte " << b;
      EXPECT_EQ(codes[back], codes[b]) << "byte " << b;
      const unsigned want = shared != kSharedCodePoints.end() && shared->second.contains(b)
                                ? shared->second.at(b)
                                : b;
      EXPECT_EQ(static_cast<unsigned>(back), want) << "byte " << b;
    }
  }
  EXPECT_EQ(charsets, 25u);
}

// Decodes single bytes with glibc's iconv; 0 where it gives nothing.
std::vector<uint64_t> iconv_map(const char* charset) {
  std::vector<uint64_t> codes(256, 0);
  iconv_t converter = iconv_open("UTF-32LE", charset);
  if (converter == reinterpret_cast<iconv_t>(-1)) {
    ADD_FAILURE() << "glibc iconv knows no " << charset;
    return codes;
  }
  for (unsigned b = 0; b < 256; ++b) {
    char in = static_cast<char>(b);
    unsigned char out[8] = {};
    char* in_p = &in;
    char* out_p = reinterpret_cast<char*>(out);
    size_t in_left = 1, out_left = sizeof out;
    iconv(converter, nullptr, nullptr, nullptr, nullptr);
    if (iconv(converter, &in_p, &in_left, &out_p, &out_left) != static_cast<size_t>(-1) &&
        out_left == sizeof out - 4) {
      codes[b] = out[0] | out[1] << 8 | out[2] << 16 | static_cast<uint64_t>(out[3]) << 24;
    }
  }
  iconv_close(converter);
  return codes;
}

std::set<unsigned> bytes_from_to(unsigned first, unsigned last) {
  std::set<unsigned> bytes;
  for (unsigned b = first; b <= last; ++b) bytes.insert(b);
  return bytes;
}

struct Second_source {
  const char* charset;
  const char* iconv_name;
  std::set<unsigned> differences;  // the library's deviations from the code page
};

// The maps that were generated from Python's codecs, against glibc's iconv.
TEST_F(charset_8bit, MapsAgreeWithGlibc) {
  std::set<unsigned> tis620 = bytes_from_to(0x80, 0x9F);  // undefined in glibc
  for (unsigned b : {0xA0, 0xDB, 0xDC, 0xDD, 0xDE, 0xFC, 0xFD, 0xFE, 0xFF}) tis620.insert(b);
  const Second_source sources[] = {
      {"ascii", "ANSI_X3.4-1968", {}},
      {"cp1250", "CP1250", {}},
      {"cp1251", "CP1251", {}},
      {"cp1256", "CP1256", {}},
      {"cp1257", "CP1257", {}},
      {"cp850", "IBM850", {}},
      {"cp852", "IBM852", {}},
      {"cp866", "IBM866", {0xFC, 0xFD}},
      {"greek", "ISO-8859-7", {0xA1, 0xA2, 0xA4, 0xA5, 0xAA}},
      {"hebrew", "ISO-8859-8", {}},
      {"hp8", "HP-ROMAN8", {}},
      {"koi8r", "KOI8-R", {}},
      {"koi8u", "KOI8-U", {0x95}},
      {"latin1", "CP1252", {0x81, 0x8D, 0x8F, 0x90, 0x9D}},
      {"latin2", "ISO-8859-2", {}},
      {"latin5", "ISO-8859-9", {}},
      {"latin7", "ISO-8859-13", {}},
      {"macce", "MAC-CENTRALEUROPE", {}},
      {"macroman", "MACINTOSH", {0xC6, 0xF0}},
      {"tis620", "TIS-620", tis620},
  };
  std::map<std::string, const CHARSET_INFO*> by_charset;
  for (const CHARSET_INFO* cs : one_record_per_charset()) by_charset[cs->charset_name] = cs;
  for (const Second_source& source : sources) {
    SCOPED_TRACE(source.charset);
    ASSERT_TRUE(by_charset.contains(source.charset));
    const std::vector<uint64_t> ours = decoded(*by_charset[source.charset]);
    const std::vector<uint64_t> theirs = iconv_map(source.iconv_name);
    for (unsigned b = 0; b < 256; ++b) {
      if (source.differences.contains(b)) {
        EXPECT_NE(ours[b], theirs[b]) << "byte " << b;
      } else {
        EXPECT_EQ(ours[b], theirs[b]) << "byte " << b;
      }
    }
  }
}

// The maps that only one source has: ten bytes each (first, last, letters, box drawing).
TEST_F(charset_8bit, MapsOfSingleSourcesOnTenBytes) {
  const std::map<std::string, std::map<unsigned, uint64_t>> known = {
      {"keybcs2",
       {{0x00, 0x0000},
        {0x41, 0x0041},
        {0x80, 0x010C},
        {0x87, 0x010D},
        {0xA8, 0x0161},
        {0xB0, 0x2591},
        {0xC4, 0x2500},
        {0xCD, 0x2550},
        {0xDB, 0x2588},
        {0xFF, 0x00A0}}},
      {"geostd8",
       {{0x00, 0x0000},
        {0x41, 0x0041},
        {0x80, 0x20AC},
        {0xC0, 0x10D0},
        {0xC7, 0x10F1},
        {0xE5, 0x10F5},
        {0xE6, 0x0000},
        {0xFD, 0x2116},
        {0xFE, 0x0000},
        {0xFF, 0x0000}}},
      {"dec8",
       {{0x00, 0x0000},
        {0x41, 0x0041},
        {0xA0, 0x0000},
        {0xA8, 0x00A4},
        {0xC0, 0x00C0},
        {0xD7, 0x0152},
        {0xDD, 0x0178},
        {0xF7, 0x0153},
        {0xFD, 0x00FF},
        {0xFF, 0x0000}}},
      {"armscii8",
       {{0x00, 0x0000},
        {0x41, 0x0041},
        {0xA2, 0x0587},
        {0xA5, 0x0028},
        {0xB2, 0x0531},
        {0xB3, 0x0561},
        {0xFC, 0x0556},
        {0xFD, 0x0586},
        {0xFE, 0x055A},
        {0xFF, 0x0000}}},
      {"swe7",
       {{0x00, 0x0000},
        {0x24, 0x00A4},
        {0x40, 0x0040},
        {0x5B, 0x00C4},
        {0x5C, 0x00D6},
        {0x5D, 0x00C5},
        {0x7B, 0x00E4},
        {0x7E, 0x203E},
        {0x80, 0x0000},
        {0xFF, 0x0000}}},
  };
  size_t checked = 0;
  for (const CHARSET_INFO* cs : one_record_per_charset()) {
    const auto bytes = known.find(cs->charset_name);
    if (bytes == known.end()) continue;
    ++checked;
    const std::vector<uint64_t> codes = decoded(*cs);
    for (const auto& [byte, code] : bytes->second) {
      EXPECT_EQ(codes[byte], code) << cs->charset_name << " byte " << byte;
    }
  }
  EXPECT_EQ(checked, known.size());
}

TEST_F(charset_8bit, ClassesFollowTheLatin1Rules) {
  const uint8_t* latin1 = qn_charset_latin1.ctype_map;
  const std::map<char, uint8_t> examples = {{'\0', 0x20}, {'\t', 0x28}, {'\n', 0x28}, {' ', 0x48},
                                            {'!', 0x10},  {'0', 0x84},  {'A', 0x81},  {'G', 0x01},
                                            {'a', 0x82},  {'g', 0x02}};
  for (const auto& [c, classes] : examples) {
    EXPECT_EQ(latin1[static_cast<unsigned char>(c) + 1], classes) << int{c};
  }
  EXPECT_EQ(latin1[0xA0 + 1], CT_PUNCT);    // the no-break space
  EXPECT_EQ(latin1[0xAA + 1], CT_PUNCT);    // the ordinal indicators
  EXPECT_EQ(latin1[0x81 + 1], CT_CONTROL);  // Windows-1252 leaves it undefined

  for (const CHARSET_INFO* cs : one_record_per_charset()) {
    SCOPED_TRACE(cs->charset_name);
    const uint8_t* ctype = cs->ctype_map;
    EXPECT_EQ(ctype[0], 0);
    for (unsigned b = 0; b < 256; ++b) {
      const bool space = (b >= 0x09 && b <= 0x0D) || b == 0x20;
      EXPECT_EQ((ctype[b + 1] & CT_SPACE) != 0, space) << b;
      EXPECT_EQ((ctype[b + 1] & CT_BLANK) != 0, b == 0x20) << b;
      EXPECT_EQ((ctype[b + 1] & CT_DIGIT) != 0, b >= '0' && b <= '9') << b;
    }
  }
  // Letters of scripts without case may stand in identifiers; bytes without a character have
  // no class.
  EXPECT_EQ(record("hebrew_general_ci").ctype_map[0xE0 + 1], CT_UPPER | CT_LOWER);
  EXPECT_EQ(record("cp1250_general_ci").ctype_map[0x81 + 1], 0);
  EXPECT_EQ(record("ascii_general_ci").ctype_map, qn_ctype_ascii_classes);
  EXPECT_EQ(record("ascii_general_ci").lower_map, qn_to_lower_ascii);
}

TEST_F(charset_8bit, CaseMapsPairBytesOfTheCharset) {
  for (const CHARSET_INFO* cs : one_record_per_charset()) {
    SCOPED_TRACE(cs->charset_name);
    for (unsigned b = 0; b < 256; ++b) {
      if (cs->upper_map[b] != b) {
        EXPECT_EQ(cs->lower_map[cs->upper_map[b]], b) << b;
      }
      if (cs->lower_map[b] != b) {
        EXPECT_EQ(cs->upper_map[cs->lower_map[b]], b) << b;
      }
    }
  }
  // latin5 pairs i and I the Turkish way.
  const CHARSET_INFO& latin5 = record("latin5_turkish_ci");
  EXPECT_EQ(latin5.upper_map['i'], 0xDD);
  EXPECT_EQ(latin5.lower_map['I'], 0xFD);
  const CHARSET_INFO& koi8r = record("koi8r_general_ci");
  EXPECT_EQ(koi8r.upper_map[0xC1], 0xE1);  // a to A
}

TEST_F(charset_8bit, CollationMapsKeepTheirRules) {
  size_t collations = 0;
  for (const CHARSET_INFO* cs : simple_collations()) {
    SCOPED_TRACE(cs->name);
    ++collations;
    const uint8_t* w = cs->collation_map;
    // The space alone weighs as the pad character (trailing spaces hash away, and sort keys
    // pad with it); NUL weighs least (LIKE bounds fill with it).
    EXPECT_EQ(w[0x20], cs->pad_char_code);
    EXPECT_EQ(std::count(w, w + 256, w[0x20]), 1);
    EXPECT_EQ(*std::min_element(w, w + 256), w[0]);
    const bool case_sensitive = std::string_view(cs->name).ends_with("_cs");
    EXPECT_EQ((cs->state & CS_STATE_CASE_SENSITIVE) != 0, case_sensitive);
    EXPECT_EQ(w['A'] < w['a'] && w['a'] < w['B'], case_sensitive);
    if (!case_sensitive) {
      for (unsigned b = 0; b < 256; ++b) {
        EXPECT_EQ(w[cs->upper_map[b]], w[b]) << b;
        EXPECT_EQ(w[cs->lower_map[b]], w[b]) << b;
      }
    }
    // The lowest byte of the greatest weight, unless 255 (where the init starts) has it.
    const uint8_t* heaviest = std::max_element(w, w + 256);
    EXPECT_EQ(cs->max_sort_code, w[255] == *heaviest ? 255u : uint64_t(heaviest - w));
  }
  EXPECT_EQ(collations, 39u);
}

struct Order_case {
  const char* collation;
  const char* a;
  const char* b;
  int sign;
};

// The language orders, as the tailorings give them (single bytes of each charset).
TEST_F(charset_8bit, LanguageOrders) {
  const Order_case cases[] = {
      {"latin1_swedish_ci", "z", "\xE5", -1},  // z < å < ä < ö
      {"latin1_swedish_ci", "\xE5", "\xE4", -1},
      {"latin1_swedish_ci", "\xE4", "\xF6", -1},
      {"latin1_swedish_ci", "\xFC", "y", 0},
      {"latin1_swedish_ci", "\xE9", "E", 0},
      {"latin1_general_ci", "\xE4", "a", 0},
      {"latin1_german1_ci", "\xF6", "o", 0},
      {"latin1_danish_ci", "z", "\xE6", -1},  // z < æ < ø < å
      {"latin1_danish_ci", "\xE6", "\xF8", -1},
      {"latin1_danish_ci", "\xF8", "\xE5", -1},
      {"latin1_spanish_ci", "n", "\xF1", -1},
      {"latin1_spanish_ci", "\xF1", "o", -1},
      {"latin1_general_cs", "A", "a", -1},
      {"latin1_general_cs", "a", "\xE1", -1},
      {"latin1_general_cs", "\xE1", "b", -1},
      {"latin5_turkish_ci", "I", "\xFD", 0},  // I = dotless i
      {"latin5_turkish_ci", "i", "\xDD", 0},  // i = dotted I
      {"latin5_turkish_ci", "\xFD", "i", -1},
      {"latin5_turkish_ci", "c", "\xE7", -1},
      {"latin5_turkish_ci", "\xE7", "d", -1},
      {"cp1250_polish_ci", "a", "\xB9", -1},  // a < ą < b
      {"cp1250_polish_ci", "\xB9", "b", -1},
      {"cp1250_polish_ci", "l", "\xB3", -1},  // l < ł < m
      {"cp1250_general_ci", "\xB9", "a", 0},
      {"cp1250_croatian_ci", "c", "\xE8", -1},  // c < č < ć < d
      {"cp1250_croatian_ci", "\xE8", "\xE6", -1},
      {"latin2_hungarian_ci", "o", "\xF6", -1},
      {"latin2_hungarian_ci", "\xF6", "p", -1},
      {"cp1257_lithuanian_ci", "i", "y", 0},  // y is an i; c < č < d
      {"cp1257_lithuanian_ci", "c", "\xE8", -1},
      {"cp1257_lithuanian_ci", "\xE8", "d", -1},
      {"cp1257_general_ci", "\xE8", "c", 0},
      {"latin7_estonian_cs", "s", "\xF0", -1},  // s < š < z < ž < t
      {"latin7_estonian_cs", "\xF0", "z", -1},
      {"latin7_estonian_cs", "\xFE", "t", -1},
      {"cp1251_ukrainian_ci", "\xE3", "\xB4", -1},  // г < ґ < д
      {"cp1251_ukrainian_ci", "\xB4", "\xE4", -1},
      {"cp1251_general_ci", "\xE5", "\xB8", 0},  // е = ё
      {"koi8r_general_ci", "\xC1", "\xE1", 0},
      {"greek_general_ci", "\xE1", "\xDC", 0},  // α = ά
      {"swe7_swedish_ci", "z", "]", -1},        // z < Å
      {"dec8_swedish_ci", "z", "\xC5", -1},
  };
  for (const Order_case& c : cases) {
    const CHARSET_INFO& cs = record(c.collation);
    const int order = cs.collation_ops->compare(&cs, reinterpret_cast<const uint8_t*>(c.a), 1,
                                                reinterpret_cast<const uint8_t*>(c.b), 1, false);
    EXPECT_EQ((order > 0) - (order < 0), c.sign) << c.collation << " " << c.a << " " << c.b;
  }
}

// Pairs that a collation must find equal, or nearly so: bytes of one weight in place of each
// other (case and accent variants), case mapping, trailing spaces, bytes without a character;
// then random texts over a few such bytes.
std::vector<charset_test::Text_pair> pairs_of(const CHARSET_INFO& cs) {
  const uint8_t* w = cs.collation_map;
  std::vector<charset_test::Text_pair> pairs;
  const auto byte = [](unsigned b) { return std::string(1, static_cast<char>(b)); };
  std::map<uint8_t, std::vector<unsigned>> by_weight;
  for (unsigned b = 0; b < 256; ++b) by_weight[w[b]].push_back(b);
  for (const auto& [weight, members] : by_weight) {
    for (unsigned m : members) pairs.push_back({"x" + byte(members[0]) + "y", "x" + byte(m) + "y"});
  }
  std::string cased;
  for (unsigned b = 1; b < 256; ++b) {
    if (cs.upper_map[b] != b || cs.lower_map[b] != b) cased += byte(b);
  }
  std::string upper = cased, lower = cased;
  cs.charset_ops->upcase(&cs, upper.data(), upper.size(), upper.data(), upper.size());
  cs.charset_ops->downcase(&cs, lower.data(), lower.size(), lower.data(), lower.size());
  pairs.push_back({cased, upper});
  pairs.push_back({cased, lower + "   "});
  pairs.push_back({"word", "word   "});
  pairs.push_back({"", "    "});
  pairs.push_back({"a\t", "a"});
  std::vector<unsigned> no_character;
  for (unsigned b = 1; b < 256; ++b) {
    if (cs.unicode_map != nullptr && cs.unicode_map[b] == 0) no_character.push_back(b);
  }
  for (unsigned b : no_character) {
    pairs.push_back({"ab" + byte(no_character[0]), "ab" + byte(b)});
    pairs.push_back({"ab" + byte(b), "ab"});
  }

  std::vector<std::string> alphabet = {
      "a", "A", " ", "\t", "b", byte(1), byte(static_cast<unsigned>(cs.max_sort_code))};
  for (unsigned b : by_weight[w['a']]) {
    if (b != 'a' && b != 'A') alphabet.push_back(byte(b));  // an accent variant
  }
  for (unsigned b = 0; b < 256; ++b) {
    if (w[b] == w[' '] + 1) alphabet.push_back(byte(b));  // weighs just above the space
  }
  const auto random = charset_test::random_pairs(alphabet, 3000, 5, cs.id);
  pairs.insert(pairs.end(), random.begin(), random.end());
  return pairs;
}

TEST_F(charset_8bit, PairsOfEveryCollation) {
  for (const CHARSET_INFO* cs : simple_collations()) {
    SCOPED_TRACE(cs->name);
    const std::vector<charset_test::Text_pair> pairs = pairs_of(*cs);
    const charset_test::Pair_counts counts = charset_test::check_collation_pairs(*cs, pairs);
    EXPECT_GT(counts.equal, 0u);
    EXPECT_EQ(counts.keys_compared, pairs.size());  // single-byte keys are never cut
  }
}

}  // namespace
