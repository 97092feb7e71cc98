// The generic multibyte operations, on big5 records (whose recognisers are built) and on test
// records whose converters are tables of the test.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "catalogue/ascii_byte_tables.h"
#include "multibyte/mb_ops.h"
#include "number_slots/number_slots_ascii.h"
#include "qn_charset_info.h"
#include "tests/test_records.h"
#include "uca/uca_data.h"

extern const uint8_t qn_ctype_latin1[257];

namespace {

using charset_test::builtin_record;
using charset_test::Record_copy;
using namespace std::string_literals;

size_t count(const CHARSET_INFO& cs, std::string_view text) {
  return qn_char_count_mb(&cs, text.data(), text.data() + text.size());
}

size_t offset(const CHARSET_INFO& cs, std::string_view text, size_t n) {
  return qn_char_offset_mb(&cs, text.data(), text.data() + text.size(), n);
}

TEST(charset_mb_generic, CountsAndPositionsCharacters) {
  const CHARSET_INFO& big5 = builtin_record("big5_chinese_ci");
  const std::string two = "a\xA4\x40";  // 'a' and a two-byte character
  EXPECT_EQ(count(big5, two), 2u);
  EXPECT_EQ(offset(big5, two, 0), 0u);
  EXPECT_EQ(offset(big5, two, 1), 1u);
  EXPECT_EQ(offset(big5, two, 2), 3u);
  EXPECT_EQ(offset(big5, two, 3), two.size() + 2);  // past the range: too short
  EXPECT_EQ(offset(big5, "", 1), 2u);
  // A lone lead byte at the end and a bad trail count as one character each.
  EXPECT_EQ(count(big5, "a\xA4\x40\xA4"), 3u);
  EXPECT_EQ(count(big5, "\xA4\x20"), 2u);
}

// A test charset whose decoder is a table: byte b is the character test_codes()[b] (0 for a byte
// that starts no character, except the byte 0). Bytes 0x00-0x7F and 0xA0-0xFF are the code
// points of the same number; 0x80-0x9F stand for samples beyond latin1.
struct Sample {
  uint32_t code;
  size_t cells;
  int char_class;
};

constexpr int kPunct = CT_PUNCT;
// Letters without case, marks and digits of other scripts may stand in identifiers.
constexpr int kLetter = CT_UPPER | CT_LOWER;
constexpr Sample kSamples[] = {
    {0x4E00, 2, kLetter},   // CJK ideograph: a letter without case
    {0x3000, 2, kPunct},    // ideographic space (white space only 0x09-0x0D and 0x20)
    {0x1100, 2, kLetter},   // Hangul choseong, page 0x11 table
    {0x1160, 1, kLetter},   // Hangul jungseong, same page, narrow
    {0xAC00, 2, kLetter},   // Hangul syllables, wide pages
    {0xD7A3, 2, kLetter},   // last syllable, page 0xD7 table
    {0xD7B0, 1, kLetter},   // jamo after it, narrow
    {0xFF01, 2, kPunct},    // fullwidth exclamation mark
    {0xFF61, 1, kPunct},    // halfwidth ideographic full stop
    {0xFFE6, 2, kPunct},    // fullwidth won sign
    {0xFF21, 2, CT_UPPER},  // fullwidth A: upper, not hexadecimal
    {0x1F600, 0, 0},        // beyond the Basic Multilingual Plane
    {0x0410, 1, CT_UPPER},  // Cyrillic A
    {0x0430, 1, CT_LOWER},  // Cyrillic a
    {0x0660, 1, kLetter},   // Arabic-Indic zero: a digit of another script
    {0x01C5, 1, CT_UPPER},  // title case
    {0x0378, 1, 0},         // unassigned
    {0xE000, 1, kPunct},    // private use
    {0x2E80, 2, kPunct},    // CJK radical, page 0x2E table
    {0x9FFF, 2, 0},         // unassigned in a table page marked wide
    {0x231A, 2, kPunct},    // watch, wide in page 0x23
    {0x2300, 1, kPunct},    // diameter sign, narrow in page 0x23
    {0x2614, 1, kPunct},    // an emoji of page 0x26: one cell
    {0xA960, 1, kLetter},   // a jamo of page 0xA9: one cell
    {0xFE30, 2, kPunct},    // vertical two dot leader
    {0xF900, 2, kLetter},   // CJK compatibility ideograph, wide page
};
constexpr uint8_t kFirstSample = 0x80;
constexpr uint8_t kUndecodable = 0x9F;

const std::array<uint32_t, 256>& test_codes() {
  static const std::array<uint32_t, 256> codes = [] {
    std::array<uint32_t, 256> table{};
    for (uint32_t b = 0; b < 256; ++b) table[b] = b < 0x80 || b >= 0xA0 ? b : 0;
    for (size_t i = 0; i < std::size(kSamples); ++i) table[kFirstSample + i] = kSamples[i].code;
    return table;
  }();
  return codes;
}

int table_decode(const CHARSET_INFO*, uint64_t* code, const uint8_t* p, const uint8_t* end) {
  if (p >= end) return QN_CS_NO_BYTES_LEFT;
  const uint32_t mapped = test_codes()[*p];
  if (mapped == 0 && *p != 0) return QN_CS_ILLEGAL_SEQUENCE;
  *code = mapped;
  return 1;
}

int table_encode(const CHARSET_INFO*, uint64_t code, uint8_t* p, uint8_t* end) {
  if (p >= end) return QN_CS_NO_BYTES_LEFT;
  for (unsigned b = 0; b < 256; ++b) {
    if (test_codes()[b] == code && (code != 0 || b == 0)) {
      *p = static_cast<uint8_t>(b);
      return 1;
    }
  }
  return QN_CS_ILLEGAL_SEQUENCE;
}

// A single-byte record of the table charset (no multibyte characters).
struct Table_record : Record_copy {
  Table_record() : Record_copy(builtin_record("big5_chinese_ci")) {
    charset_ops.is_mb_char = nullptr;
    charset_ops.decode_char = table_decode;
    charset_ops.encode_char = table_encode;
    charset_ops.fill = qn_fill_8bit;
    cs.max_char_bytes = 1;
  }
};

size_t cells(const CHARSET_INFO& cs, std::string_view text) {
  return qn_display_cells_mb(&cs, text.data(), text.data() + text.size());
}

TEST(charset_mb_generic, DisplayCellsFollowTheWidthTable) {
  const Table_record test;
  for (size_t i = 0; i < std::size(kSamples); ++i) {
    SCOPED_TRACE(testing::Message() << "U+" << std::hex << kSamples[i].code);
    const std::string one(1, static_cast<char>(kFirstSample + i));
    EXPECT_EQ(cells(test.cs, one), kSamples[i].cells);
  }
  for (unsigned b = 0; b < 256; ++b) {
    if (b >= 0x80 && b < 0xA0) continue;
    EXPECT_EQ(cells(test.cs, std::string(1, static_cast<char>(b))), 1u) << b;
  }
  // An undecodable byte adds nothing; the next character still counts.
  EXPECT_EQ(cells(test.cs, "a\x9F\x80"s), 3u);
  EXPECT_EQ(cells(test.cs, ""), 0u);
}

int char_class(const CHARSET_INFO& cs, uint8_t byte, int* result) {
  int found = -1;
  *result = qn_char_type_mb(&cs, &found, &byte, &byte + 1);
  return found;
}

TEST(charset_mb_generic, ClassPagesFollowTheLatin1Rule) {
  const Table_record test;
  int result = 0;
  // Where latin1's bytes are their own code points, the pages give latin1's classes.
  for (unsigned b = 0; b < 256; ++b) {
    if (b >= 0x80 && b < 0xA0) continue;
    SCOPED_TRACE(testing::Message() << "U+" << std::hex << b);
    EXPECT_EQ(char_class(test.cs, static_cast<uint8_t>(b), &result), qn_ctype_latin1[b + 1]);
    EXPECT_EQ(result, 1);
  }
  for (size_t i = 0; i < std::size(kSamples); ++i) {
    SCOPED_TRACE(testing::Message() << "U+" << std::hex << kSamples[i].code);
    EXPECT_EQ(char_class(test.cs, static_cast<uint8_t>(kFirstSample + i), &result),
              kSamples[i].char_class);
    EXPECT_EQ(result, 1);
  }
  EXPECT_EQ(char_class(test.cs, kUndecodable, &result), 0);
  EXPECT_EQ(result, QN_CS_ILLEGAL_SEQUENCE);
  int found = -1;
  EXPECT_EQ(qn_char_type_mb(&test.cs, &found, nullptr, nullptr), QN_CS_NO_BYTES_LEFT);
  EXPECT_EQ(found, 0);
}

TEST(charset_mb_generic, WellFormedLengthStopsAtTheFirstUndecodableCharacter) {
  const Table_record test;
  int error = -1;
  const std::string text =
      "ab\x9F"
      "c";
  const char* begin = text.data();
  EXPECT_EQ(qn_well_formed_length_mb(&test.cs, begin, begin + text.size(), 10, &error), 2u);
  EXPECT_EQ(error, 1);
  EXPECT_EQ(qn_well_formed_length_mb(&test.cs, begin, begin + text.size(), 1, &error), 1u);
  EXPECT_EQ(error, 0);
  EXPECT_EQ(qn_well_formed_length_mb(&test.cs, begin, begin + 2, 10, &error), 2u);
  EXPECT_EQ(error, 0);  // the range ended, nothing was bad
}

// A small case page for big5's lead byte 0xA2: A2 CF / A2 E9 are a case pair, A2 E8 upper-cases
// to the single byte 'I' (as euckr's dotless i does), and the other entries map nothing.
struct Case_record : Record_copy {
  Case_record() : Record_copy(builtin_record("big5_chinese_ci")) {
    page[0xCF] = {0xA2CF, 0xA2E9, 0};
    page[0xE9] = {0xA2CF, 0xA2E9, 0};
    page[0xE8] = {'I', 0xA2E8, 0};
    page_pointers[0xA2] = page.data();
    cs.unicode_case_info = &case_pages;
  }

  std::array<QN_CASE_ENTRY, 256> page{};
  std::array<const QN_CASE_ENTRY*, 256> page_pointers{};
  QN_CASE_PAGES case_pages{0xFFFF, page_pointers.data()};
};

std::string upcase_in_place(const CHARSET_INFO& cs, std::string text) {
  EXPECT_EQ(qn_upcase_mb(&cs, text.data(), text.size(), text.data(), text.size()), text.size());
  return text;
}

std::string downcase_in_place(const CHARSET_INFO& cs, std::string text) {
  EXPECT_EQ(qn_downcase_mb(&cs, text.data(), text.size(), text.data(), text.size()), text.size());
  return text;
}

TEST(charset_mb_generic, CaseInPlaceUsesTheCasePagesAndTheByteMaps) {
  const Case_record test;
  EXPECT_EQ(upcase_in_place(test.cs, "a\xA2\xE9z\xA4\x40"), "A\xA2\xCFZ\xA4\x40");
  EXPECT_EQ(downcase_in_place(test.cs, "A\xA2\xCF\xA4\x40"), "a\xA2\xE9\xA4\x40");
  // A one-byte mapping cannot be written in place: the character stays.
  EXPECT_EQ(upcase_in_place(test.cs, "\xA2\xE8"), "\xA2\xE8");
  // A lead byte without its trail is a single byte for the byte map.
  EXPECT_EQ(upcase_in_place(test.cs, "x\xA2"), "X\xA2");
}

TEST(charset_mb_generic, CaseOfNulTerminatedTextsLeavesMultibyteCharacters) {
  const Case_record test;
  std::string text =
      "aB\xA2\xE9"
      "c";
  EXPECT_EQ(qn_upcase_cstr_mb(&test.cs, text.data()), 5u);
  EXPECT_EQ(text,
            "AB\xA2\xE9"
            "C");
  EXPECT_EQ(qn_downcase_cstr_mb(&test.cs, text.data()), 5u);
  EXPECT_EQ(text,
            "ab\xA2\xE9"
            "c");
  // A lead byte before the NUL is a single byte.
  std::string cut = "q\xA2";
  EXPECT_EQ(qn_upcase_cstr_mb(&test.cs, cut.data()), 2u);
  EXPECT_EQ(cut, "Q\xA2");
}

std::string upcase_copy(const CHARSET_INFO& cs, std::string text, size_t room) {
  std::string out(room, '\0');
  out.resize(qn_upcase_mb_varlen(&cs, text.data(), text.size(), out.data(), room));
  return out;
}

TEST(charset_mb_generic, VariableLengthCaseWritesCodesOfEveryLength) {
  const Case_record test;
  EXPECT_EQ(upcase_copy(test.cs, "\xA2\xE8", 8), "I");  // two bytes become one
  EXPECT_EQ(upcase_copy(test.cs, "a\xA2\xE9\xA4\x40", 8), "A\xA2\xCF\xA4\x40");
  // The output ends before a character that does not fit.
  EXPECT_EQ(upcase_copy(test.cs, "a\xA2\xE9", 2), "A");
  std::string text =
      "\xA2\xCF"
      "B";
  std::string out(8, '\0');
  out.resize(qn_downcase_mb_varlen(&test.cs, text.data(), text.size(), out.data(), out.size()));
  EXPECT_EQ(out,
            "\xA2\xE9"
            "b");
}

// The EUC-JP layout: 512 pages, 0x100 + second byte for the three-byte characters 8F S T.
struct Three_byte_case_record : Record_copy {
  Three_byte_case_record() : Record_copy(builtin_record("ujis_japanese_ci")) {
    two_byte_page[0xF2] = {0xA2F2, 0x8FABA9, 0};  // a two-byte upper with a three-byte lower
    three_byte_page[0xA9] = {0xA2F2, 0x8FABA9, 0};
    page_pointers[0xA2] = two_byte_page.data();
    page_pointers[0x1AB] = three_byte_page.data();
    cs.unicode_case_info = &case_pages;
  }

  std::array<QN_CASE_ENTRY, 256> two_byte_page{};
  std::array<QN_CASE_ENTRY, 256> three_byte_page{};
  std::array<const QN_CASE_ENTRY*, 512> page_pointers{};
  QN_CASE_PAGES case_pages{0x1FFFF, page_pointers.data()};
};

TEST(charset_mb_generic, CasePagesReachThreeByteCharacters) {
  Three_byte_case_record test;
  std::string text = "\xA2\xF2";
  std::string out(8, '\0');
  out.resize(qn_downcase_mb_varlen(&test.cs, text.data(), text.size(), out.data(), out.size()));
  EXPECT_EQ(out, "\x8F\xAB\xA9");
  EXPECT_EQ(upcase_copy(test.cs, "\x8F\xAB\xA9", 8), "\xA2\xF2");
  // Pages beyond the record's largest code are never read.
  test.case_pages.largest = 0xFFFF;
  EXPECT_EQ(upcase_copy(test.cs, "\x8F\xAB\xA9", 8), "\x8F\xAB\xA9");
}

TEST(charset_mb_generic, CompareNocaseTellsOnlyEqualOrNot) {
  const CHARSET_INFO& big5 = builtin_record("big5_chinese_ci");
  struct Row {
    const char* a;
    const char* b;
    int result;
  };
  const Row rows[] = {
      {"ab", "AB", 0},
      {"ab", "abc", 1},
      {"abc", "ab", 1},
      {"", "", 0},
      {"\xA4\x40x", "\xA4\x40X", 0},
      {"\xA4\x40", "\xA4\x41", 1},
      {"\xA4\x40", "\xA4", 1},  // b ends inside the character
      {"a", "\xA4\x40", 1},     // a single byte against a lead byte
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << '"' << row.a << "\" \"" << row.b << '"');
    EXPECT_EQ(qn_compare_nocase_cstr_mb(&big5, row.a, row.b), row.result);
  }
}

// A big5 record whose single bytes compare without case, as big5_chinese_ci's map does.
struct Folding_record : Record_copy {
  Folding_record() : Record_copy(builtin_record("big5_chinese_ci")) {
    cs.collation_map = qn_to_upper_ascii;
  }
};

int like(const CHARSET_INFO& cs, std::string_view text, std::string_view pattern) {
  return qn_wildcmp_mb(&cs, text.data(), text.data() + text.size(), pattern.data(),
                       pattern.data() + pattern.size(), '\\', '_', '%');
}

TEST(charset_mb_generic, WildcardMatchingStepsOverMultibyteCharacters) {
  const Folding_record test;
  struct Row {
    const char* text;
    const char* pattern;
    int result;
  };
  const Row rows[] = {
      {"ab", "A%", 0},
      {"\xA4\x40"
       "b",
       "_B", 0},  // one wildcard, one two-byte character
      {"\xA4\x40", "\xA4\x41", 1},
      {"\xA4\x62", "%b", -1},  // 0x62 is the trail of a character, not a 'b'
      {"x\xA4\x40y", "%\xA4\x40%", 0},
      {"x\xA4\x40y", "%\xA4\x40", -1},
      {"a%", "a\\%", 0},
      {"ab", "a\\%", 1},
      {"", "%", 0},
      {"", "%a", -1},
      {"abc", "ab", 1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << '"' << row.text << "\" LIKE \"" << row.pattern << '"');
    EXPECT_EQ(like(test.cs, row.text, row.pattern), row.result);
  }
}

TEST(charset_mb_generic, WildcardMatchingGivesUpBeyondTheDepthLimit) {
  const Folding_record test;
  std::string pattern;
  for (int i = 0; i < 1000; ++i) pattern += "%a";
  EXPECT_EQ(like(test.cs, std::string(2000, 'a'), pattern + "b"), -1);
  EXPECT_EQ(like(test.cs, std::string(20, 'a') + "b", "%a%a%b"), 0);
}

TEST(charset_mb_generic, FindSubstringCountsCharactersBeforeTheMatch) {
  // big5_bin compares bytes, with b as a prefix.
  const CHARSET_INFO& big5_bin = builtin_record("big5_bin");
  const std::string text =
      "a\xA4\x40"
      "b\xA4\x40";
  auto find = [&big5_bin, &text](std::string_view needle, QN_SUBSTRING_MATCH* match) {
    return qn_find_substring_mb(&big5_bin, text.data(), text.size(), needle.data(), needle.size(),
                                match, 1);
  };
  QN_SUBSTRING_MATCH match{99, 99};
  EXPECT_EQ(find("\xA4\x40", &match), 1u);
  EXPECT_EQ(match.byte_offset, 1u);
  EXPECT_EQ(match.char_count, 1u);
  EXPECT_EQ(find("b", &match), 1u);
  EXPECT_EQ(match.byte_offset, 3u);
  EXPECT_EQ(match.char_count, 2u);
  EXPECT_EQ(find("", &match), 1u);
  EXPECT_EQ(match.byte_offset, 0u);
  EXPECT_EQ(match.char_count, 0u);
  EXPECT_EQ(find("@", nullptr), 0u);  // 0x40 only as a trail byte
  EXPECT_EQ(find(text + "x", nullptr), 0u);
  EXPECT_EQ(find("b", nullptr), 1u);
}

// Sort keys of a big5 record with big5_chinese_ci's kind of map (folding a-z) and a fill slot.
struct Sort_key_record : Record_copy {
  Sort_key_record() : Record_copy(builtin_record("big5_chinese_ci")) {
    charset_ops.fill = qn_fill_8bit;
    cs.collation_map = qn_to_upper_ascii;
  }
};

std::string sort_key(const CHARSET_INFO& cs, std::string_view src, size_t room, unsigned weights,
                     unsigned flags = 0) {
  std::string key(room, '\x7F');
  key.resize(qn_make_sort_key_mb(&cs, reinterpret_cast<uint8_t*>(key.data()), room, weights,
                                 reinterpret_cast<const uint8_t*>(src.data()), src.size(), flags));
  return key;
}

TEST(charset_mb_generic, SortKeyPathsAgreeAndPadForTheWeightsOwed) {
  const Sort_key_record test;
  const std::string text = "ab\xA4\x40";  // three characters, four bytes
  // The whole source fits: weights through the map, the pair as it is, then one pad weight
  // for each character short of the weights wanted.
  EXPECT_EQ(sort_key(test.cs, text, 8, 4), "AB\xA4\x40 ");
  EXPECT_EQ(sort_key(test.cs, text, 8, 8), "AB\xA4\x40    ");
  EXPECT_EQ(sort_key(test.cs, text, 8, 4, qn_sort_key_pad_flag), "AB\xA4\x40    ");
  // The careful path: fewer weights than bytes, or less room.
  EXPECT_EQ(sort_key(test.cs, text, 8, 2), "AB");
  EXPECT_EQ(sort_key(test.cs, text, 8, 2, qn_sort_key_pad_flag), "AB      ");
  EXPECT_EQ(sort_key(test.cs, text, 3, 8), "AB\xA4");  // the pair clipped to the room
  // A byte of 0x80 or more that starts no character stands for itself on both paths.
  EXPECT_EQ(sort_key(test.cs, "a\xFF", 4, 4), "A\xFF  ");
  EXPECT_EQ(sort_key(test.cs, "a\xFF", 4, 1), "A");
}

struct Bounds {
  bool unusable;
  std::string min;
  std::string max;
  size_t min_length;
  size_t max_length;
};

template <typename Function>
Bounds like_bounds(Function function, const CHARSET_INFO& cs, std::string_view pattern,
                   size_t result_length) {
  Bounds b{false, std::string(result_length, '?'), std::string(result_length, '?'), 99, 99};
  b.unusable = function(&cs, pattern.data(), pattern.size(), '\\', '_', '%', result_length,
                        b.min.data(), b.max.data(), &b.min_length, &b.max_length);
  return b;
}

Bounds mb_bounds(const CHARSET_INFO& cs, std::string_view pattern, size_t result_length) {
  return like_bounds(qn_like_bounds_mb, cs, pattern, result_length);
}

TEST(charset_mb_generic, LikeBoundsOfAnOpenPattern) {
  const Bounds ci = mb_bounds(builtin_record("big5_chinese_ci"), "a%", 6);
  EXPECT_FALSE(ci.unusable);
  EXPECT_EQ(ci.min, "a\0\0\0\0\0"s);
  EXPECT_EQ(ci.min_length, 6u);
  EXPECT_EQ(ci.max, "a\xF9\xFE\xF9\xFE ");  // the largest character while it fits
  EXPECT_EQ(ci.max_length, 6u);

  // A binary collation under PAD SPACE fills the minimum as the others do: "a\t" sorts below
  // "a".
  const Bounds bin = mb_bounds(builtin_record("big5_bin"), "a%", 6);
  EXPECT_EQ(bin.min, "a\0\0\0\0\0"s);
  EXPECT_EQ(bin.min_length, 6u);
  EXPECT_EQ(bin.max, "a\xF9\xFE\xF9\xFE ");
  EXPECT_EQ(bin.max_length, 6u);

  // The one-wildcard ends the fixed prefix too; a multibyte literal is copied whole.
  const Bounds one = mb_bounds(builtin_record("big5_chinese_ci"), "\xA4\x40_", 5);
  EXPECT_EQ(one.min, "\xA4\x40\0\0\0"s);
  EXPECT_EQ(one.max, "\xA4\x40\xF9\xFE ");
}

TEST(charset_mb_generic, LikeBoundsOfAFixedPattern) {
  const CHARSET_INFO& big5 = builtin_record("big5_chinese_ci");
  const Bounds fixed = mb_bounds(big5, "a\\%\xA4\x40", 8);
  EXPECT_EQ(fixed.min, "a%\xA4\x40    ");
  EXPECT_EQ(fixed.max, fixed.min);
  EXPECT_EQ(fixed.min_length, 4u);
  EXPECT_EQ(fixed.max_length, 4u);
  // The budget is result length / max_char_bytes characters.
  const Bounds budget = mb_bounds(big5, "abcd%", 5);
  EXPECT_EQ(budget.min, "ab   ");
  EXPECT_EQ(budget.min_length, 2u);
  // A pattern cut inside a character ends with the lone byte.
  const Bounds cut_pattern = mb_bounds(big5, "a\xA4", 4);
  EXPECT_EQ(cut_pattern.min, "a\xA4  ");
  EXPECT_EQ(cut_pattern.min_length, 2u);

  // A two-byte literal that does not fit the room left stops the prefix.
  Record_copy one_byte_budget(big5);
  one_byte_budget.cs.max_char_bytes = 1;
  const Bounds cut = mb_bounds(one_byte_budget.cs, "abc\xA4\x40", 4);
  EXPECT_EQ(cut.min, "abc ");
  EXPECT_EQ(cut.max, "abc ");
  EXPECT_EQ(cut.min_length, 3u);
  EXPECT_EQ(cut.max_length, 3u);
}

TEST(charset_mb_generic, LikeBoundsOfAUnicodeRecordEncodeTheLargestCharacter) {
  Table_record test;
  test.cs.state |= CS_STATE_UNICODE;
  test.cs.max_sort_code = 0x4E00;  // byte 0x80 of the table charset
  const Bounds b = mb_bounds(test.cs, "a%", 4);
  EXPECT_EQ(b.max, "a\x80\x80\x80");
  test.cs.pad_mode = QN_NO_PAD;  // NO PAD keeps the minimum to the prefix, as binary does
  EXPECT_EQ(mb_bounds(test.cs, "a%", 4).min_length, 1u);
}

// A hand-made contraction list: "ch" is a contraction, "ck" only the prefix of "ckz".
struct Contractions {
  Contractions() {
    QN_UCA_CONTRACTION ch{};
    ch.code = 'h';
    ch.is_tail = true;
    ch.length = 2;
    ch.weights[0] = 0x0E60;
    QN_UCA_CONTRACTION ckz{};
    ckz.code = 'z';
    ckz.is_tail = true;
    ckz.length = 3;
    QN_UCA_CONTRACTION ck{};
    ck.code = 'k';
    ck.children.push_back(ckz);
    QN_UCA_CONTRACTION c{};
    c.code = 'c';
    c.children = {ch, ck};  // sorted by code
    QN_UCA_CONTRACTION a{};
    a.code = 'a';
    top = {a, c};
    flags['c'] = QN_CNT_FIRST;
    flags['h'] = QN_CNT_LAST;
    flags['z'] = QN_CNT_LAST;
    uca.contractions = &top;
    uca.contraction_flags = flags.data();
    uca.has_contractions = true;
  }

  std::vector<QN_UCA_CONTRACTION> top;
  std::array<uint8_t, QN_CONTRACTION_FLAGS_SIZE> flags{};
  QN_UCA_DATA uca{};
};

TEST(charset_mb_generic, PairContractionBisectsTwoLevels) {
  const Contractions data;
  const uint16_t* ch = qn_uca_pair_contraction(&data.top, 'c', 'h');
  ASSERT_NE(ch, nullptr);
  EXPECT_EQ(ch[0], 0x0E60);
  EXPECT_EQ(qn_uca_pair_contraction(&data.top, 'c', 'x'), nullptr);
  EXPECT_EQ(qn_uca_pair_contraction(&data.top, 'c', 'k'), nullptr);  // only a prefix
  EXPECT_EQ(qn_uca_pair_contraction(&data.top, 'b', 'h'), nullptr);
  EXPECT_EQ(qn_uca_pair_contraction(&data.top, 'a', 'h'), nullptr);  // no children
  EXPECT_EQ(qn_uca_pair_contraction(nullptr, 'c', 'h'), nullptr);
}

TEST(charset_mb_generic, LikeBoundsNeverSplitAContraction) {
  const Contractions data;
  Record_copy test(builtin_record("big5_chinese_ci"));
  test.cs.uca_data = &data.uca;
  // A possible head before a wildcard ends the prefix before it.
  const Bounds head = mb_bounds(test.cs, "ac%", 6);
  EXPECT_EQ(head.min, "a\0\0\0\0\0"s);
  EXPECT_EQ(head.min_length, 6u);
  EXPECT_EQ(mb_bounds(test.cs, "c_", 4).max, "\xF9\xFE\xF9\xFE");
  // A whole pair is copied as a unit.
  const Bounds pair = mb_bounds(test.cs, "chx", 6);
  EXPECT_EQ(pair.min, "chx   ");
  EXPECT_EQ(pair.min_length, 3u);
  // A pair that does not fit the budget ends the prefix before it, as a wildcard would.
  const Bounds no_room = mb_bounds(test.cs, "ach", 4);
  EXPECT_EQ(no_room.min, "a\0\0\0"s);
  EXPECT_EQ(no_room.min_length, 4u);
  EXPECT_EQ(no_room.max, "a\xF9\xFE ");
  // Not a pair: characters as usual.
  EXPECT_EQ(mb_bounds(test.cs, "ck", 4).min, "ck  ");
}

// A test charset of two-byte units (big-endian code points up to U+FFFF); 0xFFFF is
// undecodable.
int unit_decode(const CHARSET_INFO*, uint64_t* code, const uint8_t* p, const uint8_t* end) {
  if (p >= end) return QN_CS_NO_BYTES_LEFT;
  if (end - p < 2) return QN_CS_TOO_SMALL(2);
  const uint64_t unit = static_cast<uint64_t>(p[0]) << 8 | p[1];
  if (unit == 0xFFFF) return QN_CS_ILLEGAL_SEQUENCE;
  *code = unit;
  return 2;
}

int unit_encode(const CHARSET_INFO*, uint64_t code, uint8_t* p, uint8_t* end) {
  if (p >= end) return QN_CS_NO_BYTES_LEFT;
  if (end - p < 2) return QN_CS_TOO_SMALL(2);
  if (code > 0xFFFF) return QN_CS_ILLEGAL_SEQUENCE;
  p[0] = code >> 8 & 0xFF;
  p[1] = code & 0xFF;
  return 2;
}

void unit_fill(const CHARSET_INFO*, char* dst, size_t length, int code) {
  for (size_t i = 0; i + 1 < length; i += 2) {
    dst[i] = static_cast<char>(code >> 8 & 0xFF);
    dst[i + 1] = static_cast<char>(code & 0xFF);
  }
}

struct Unit_record : Record_copy {
  Unit_record() : Record_copy(builtin_record("big5_chinese_ci")) {
    charset_ops.decode_char = unit_decode;
    charset_ops.encode_char = unit_encode;
    charset_ops.fill = unit_fill;
    cs.min_char_bytes = cs.max_char_bytes = 2;
    cs.min_sort_code = 0x0009;
    cs.max_sort_code = 0xFFEE;
  }
};

std::string units(std::u16string_view text) {
  std::string out;
  for (char16_t c : text) {
    out += static_cast<char>(c >> 8);
    out += static_cast<char>(c & 0xFF);
  }
  return out;
}

Bounds generic_bounds(const CHARSET_INFO& cs, std::string_view pattern, size_t result_length) {
  return like_bounds(qn_like_bounds_generic, cs, pattern, result_length);
}

TEST(charset_mb_generic, GenericLikeBoundsWorkOnCodePoints) {
  const Unit_record test;
  const Bounds open = generic_bounds(test.cs, units(u"a_%"), 9);
  EXPECT_FALSE(open.unusable);
  EXPECT_EQ(open.min, units(u"a\u0009\u0009\u0009") + '\0');  // odd length: a last 0x00
  EXPECT_EQ(open.max, units(u"a\uFFEE\uFFEE\uFFEE") + '\0');
  EXPECT_EQ(open.min_length, 9u);
  EXPECT_EQ(open.max_length, 9u);

  const Bounds fixed = generic_bounds(test.cs, units(u"a\\%"), 8);
  EXPECT_EQ(fixed.min, units(u"a%\u0009\u0009"));
  EXPECT_EQ(fixed.max, units(u"a%\uFFEE\uFFEE"));
  EXPECT_EQ(fixed.min_length, 4u);
  EXPECT_EQ(fixed.max_length, 4u);

  // An escape at the end stands for itself; a pattern cut inside a unit ends there.
  EXPECT_EQ(generic_bounds(test.cs, units(u"a\\"), 4).min_length, 4u);
  EXPECT_EQ(generic_bounds(test.cs, units(u"a") + "b", 4).min_length, 2u);
  // An undecodable pattern has no usable bounds.
  EXPECT_TRUE(generic_bounds(test.cs, units(u"a\uFFFF"), 8).unusable);

  Unit_record binary;
  binary.cs.state |= CS_STATE_BINARY;
  EXPECT_EQ(generic_bounds(binary.cs, units(u"ab%"), 8).min_length, 8u);
  binary.cs.pad_mode = QN_NO_PAD;  // only NO PAD keeps the minimum to the prefix
  EXPECT_EQ(generic_bounds(binary.cs, units(u"ab%"), 8).min_length, 4u);
}

TEST(charset_mb_generic, GenericLikeBoundsNeverSplitAContraction) {
  const Contractions data;
  Unit_record test;
  test.cs.uca_data = &data.uca;
  const Bounds pair = generic_bounds(test.cs, units(u"chx"), 8);
  EXPECT_EQ(pair.min, units(u"chx\u0009"));
  EXPECT_EQ(pair.min_length, 6u);
  const Bounds head = generic_bounds(test.cs, units(u"c%"), 6);
  EXPECT_EQ(head.min_length, 6u);
  EXPECT_EQ(head.min, units(u"\u0009\u0009\u0009"));
  // One unit of budget left for a pair: both bounds open there.
  const Bounds no_room = generic_bounds(test.cs, units(u"ach"), 4);
  EXPECT_EQ(no_room.min, units(u"a\u0009"));
  EXPECT_EQ(no_room.max, units(u"a\uFFEE"));
  EXPECT_EQ(no_room.min_length, 4u);
}

}  // namespace
