// The character sets utf8mb3 and utf8mb4: codecs, lengths, case and conversion.
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "qn_charset_conv.h"
#include "qn_charsets.h"
#include "tables/unicode_case_pages.h"
#include "tests/glibc_decoder.h"
#include "tests/test_records.h"
#include "tests/utf8_test_texts.h"

namespace {

using charset_test::builtin_record;
using charset_test::unicode::decode;
using charset_test::unicode::Decoded;
using charset_test::unicode::encode;
using charset_test::unicode::Encoded;
using charset_test::unicode::well_formed;
using charset_test::unicode::Well_formed;
using namespace std::string_literals;

const CHARSET_INFO& mb3() { return qn_charset_utf8mb3_general_ci; }
const CHARSET_INFO& mb4() { return qn_charset_utf8mb4_general_ci; }

TEST(charset_utf8, DecodeTable) {
  const struct {
    std::string bytes;
    Decoded mb3;
    Decoded mb4;
  } rows[] = {
      {"", {-101, 0}, {-101, 0}},
      {"A", {1, 0x41}, {1, 0x41}},
      {"\x7F", {1, 0x7F}, {1, 0x7F}},
      {"\x80", {0, 0}, {0, 0}},
      {"\xC1\xBF", {0, 0}, {0, 0}},
      {"\xC0\x80", {0, 0}, {0, 0}},
      {"\xC3\xA9", {2, 0xE9}, {2, 0xE9}},
      {"\xC3", {-102, 0}, {-102, 0}},
      {"\xC3\x41", {0, 0}, {0, 0}},
      {"\xE2\x82\xAC", {3, 0x20AC}, {3, 0x20AC}},
      {"\xE2\x82", {-103, 0}, {-103, 0}},
      {"\xE2\x27", {0, 0}, {0, 0}},  // the quote cannot continue the character
      {"\xE2", {-103, 0}, {-103, 0}},
      {"\xED\xA0\x80", {0, 0}, {0, 0}},  // U+D800
      {"\xE0\x80\x80", {0, 0}, {0, 0}},  // overlong
      {"\xEF\xBF\xBF", {3, 0xFFFF}, {3, 0xFFFF}},
      {"\xF0\x9F\x98\x80", {0, 0}, {4, 0x1F600}},
      {"\xF0\x9F\x98", {0, 0}, {-104, 0}},
      {"\xF0\x9F\x27", {0, 0}, {0, 0}},
      {"\xF4\x8F\xBF\xBF", {0, 0}, {4, 0x10FFFF}},
      {"\xF4\x90\x80\x80", {0, 0}, {0, 0}},  // U+110000
      {"\xF0\x8F\xBF\xBF", {0, 0}, {0, 0}},  // overlong
      {"\xF7\xBF\xBF\xBF", {0, 0}, {0, 0}},
      {"\xF8\x88\x80\x80", {0, 0}, {0, 0}},
      {"\xFF\x27", {0, 0}, {0, 0}},
      {"\xFF", {0, 0}, {0, 0}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(testing::PrintToString(row.bytes));
    EXPECT_EQ(decode(mb3(), row.bytes), row.mb3);
    EXPECT_EQ(decode(mb4(), row.bytes), row.mb4);
  }
}

TEST(charset_utf8, EncodeTable) {
  const struct {
    uint64_t code;
    size_t room;
    Encoded mb3;
    Encoded mb4;
  } rows[] = {
      {0x41, 1, {1, "A"}, {1, "A"}},
      {0x41, 0, {-101, ""}, {-101, ""}},
      {0xE9, 2, {2, "\xC3\xA9"}, {2, "\xC3\xA9"}},
      {0x20AC, 2, {-103, ""}, {-103, ""}},
      {0x20AC, 3, {3, "\xE2\x82\xAC"}, {3, "\xE2\x82\xAC"}},
      {0xFFFF, 3, {3, "\xEF\xBF\xBF"}, {3, "\xEF\xBF\xBF"}},
      // Nothing that the decoders refuse: no surrogate, nothing above U+10FFFF.
      {0xD800, 3, {0, ""}, {0, ""}},
      {0xDFFF, 3, {0, ""}, {0, ""}},
      {0x10000, 4, {0, ""}, {4, "\xF0\x90\x80\x80"}},
      {0x1F600, 3, {0, ""}, {-104, ""}},
      {0x10FFFF, 4, {0, ""}, {4, "\xF4\x8F\xBF\xBF"}},
      {0x110000, 4, {0, ""}, {0, ""}},
      {0x1FFFFF, 4, {0, ""}, {0, ""}},
      {0x200000, 4, {0, ""}, {0, ""}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(testing::Message() << std::hex << row.code << " into " << row.room);
    EXPECT_EQ(encode(mb3(), row.code, row.room), row.mb3);
    EXPECT_EQ(encode(mb4(), row.code, row.room), row.mb4);
  }
}

TEST(charset_utf8, EveryCodePointEncodesAndDecodesBack) {
  for (const CHARSET_INFO* cs : {&mb3(), &mb4()}) {
    const uint64_t last = cs == &mb3() ? 0xFFFF : 0x10FFFF;
    for (uint64_t code = 0; code <= last; ++code) {
      if (code >= 0xD800 && code <= 0xDFFF) continue;
      const Encoded e = encode(*cs, code);
      ASSERT_GT(e.result, 0) << std::hex << code;
      ASSERT_EQ(decode(*cs, e.bytes), (Decoded{e.result, code})) << std::hex << code;
    }
  }
}

TEST(charset_utf8, LeadLengthsAndMultibyteRecognition) {
  const struct {
    unsigned byte;
    unsigned mb3;
    unsigned mb4;
  } rows[] = {{0x00, 1, 1}, {0x7F, 1, 1}, {0x80, 0, 0}, {0xC1, 0, 0}, {0xC2, 2, 2}, {0xDF, 2, 2},
              {0xE0, 3, 3}, {0xEF, 3, 3}, {0xF0, 0, 4}, {0xF7, 0, 4}, {0xF8, 0, 0}, {0xFF, 0, 0}};
  for (const auto& row : rows) {
    EXPECT_EQ(mb3().charset_ops->mbcharlen(&mb3(), row.byte), row.mb3) << row.byte;
    EXPECT_EQ(mb4().charset_ops->mbcharlen(&mb4(), row.byte), row.mb4) << row.byte;
  }
  const std::string emoji = "\xF0\x9F\x98\x80";
  EXPECT_EQ(mb4().charset_ops->is_mb_char(&mb4(), emoji.data(), emoji.data() + 4), 4u);
  EXPECT_EQ(mb3().charset_ops->is_mb_char(&mb3(), emoji.data(), emoji.data() + 4), 0u);
  EXPECT_EQ(mb4().charset_ops->is_mb_char(&mb4(), "a", nullptr), 0u);
}

TEST(charset_utf8, WellFormedLengthAndCharacterOffsets) {
  for (const CHARSET_INFO* cs : {&mb3(), &mb4()}) {
    EXPECT_EQ(well_formed(*cs, "ab\xC3", 5), (Well_formed{2, 1}));
    EXPECT_EQ(well_formed(*cs, "ab\xC3", 2), (Well_formed{2, 0}));
    EXPECT_EQ(well_formed(*cs, "a\xC3\xA9z", 9), (Well_formed{4, 0}));
    EXPECT_EQ(well_formed(*cs,
                          "a\xFF"
                          "b",
                          9),
              (Well_formed{1, 1}));
  }
  EXPECT_EQ(well_formed(mb4(), "a\xF0\x9F\x98\x80", 9), (Well_formed{5, 0}));
  EXPECT_EQ(well_formed(mb3(), "a\xF0\x9F\x98\x80", 9), (Well_formed{1, 1}));

  // utf8mb4 skips ASCII eight bytes at a time; a byte that starts nothing counts as one.
  const std::string text = "abcdefghijklmnop\xC3\xA9\xFFq\xF0\x9F\x98\x80r";
  const auto offset = [&](size_t n) {
    return mb4().charset_ops->char_offset(&mb4(), text.data(), text.data() + text.size(), n);
  };
  const size_t offsets[] = {0, 1, 8, 15, 16, 18, 19, 20, 24, 25};
  const size_t characters[] = {0, 1, 8, 15, 16, 17, 18, 19, 20, 21};
  for (size_t i = 0; i < std::size(offsets); ++i) EXPECT_EQ(offset(characters[i]), offsets[i]);
  EXPECT_EQ(offset(22), text.size() + 2);
  EXPECT_EQ(offset(1000), text.size() + 2);
}

// glibc's UTF-8 decoder, which refuses surrogates, overlong forms and code points above
// U+10FFFF, as a second source. It cannot tell an invalid sequence from a cut one (both fail),
// so the cut-versus-invalid results rest on the decode table above.
class Glibc_utf8 {
 public:
  // The code point that the bytes decode to as one character of the charset; 0 if none.
  uint32_t decode(const std::string& bytes, bool four_byte_forms) {
    const uint32_t code = glibc_.decode(bytes);
    return !four_byte_forms && code > 0xFFFF ? 0 : code;
  }
  bool ok() const { return glibc_.ok(); }

 private:
  charset_test::Glibc_decoder glibc_{"UTF-8"};
};

// The bytes of the longest prefix of whole characters, by glibc.
size_t glibc_well_formed(Glibc_utf8& glibc, const std::string& text, bool four_byte_forms) {
  size_t pos = 0;
  while (pos < text.size()) {
    size_t length = 0;
    for (size_t k = 1; k <= 4 && pos + k <= text.size() && length == 0; ++k) {
      // A NUL decodes to code point 0, which the decoder's answer cannot tell from a failure.
      if (text[pos] == '\0' || glibc.decode(text.substr(pos, k), four_byte_forms) != 0) {
        length = k;
      }
    }
    if (length == 0) break;
    pos += length;
  }
  return pos;
}

void expect_glibc_agrees(Glibc_utf8& glibc, const std::string& text) {
  for (const CHARSET_INFO* cs : {&mb3(), &mb4()}) {
    const bool four = cs == &mb4();
    for (size_t k = 1; k <= text.size() && k <= 4; ++k) {
      const std::string head = text.substr(0, k);
      const Decoded ours = decode(*cs, head);
      const uint32_t want =
          ours.result == static_cast<int>(k) ? static_cast<uint32_t>(ours.code) : 0;
      ASSERT_EQ(glibc.decode(head, four), want) << cs->name << " " << testing::PrintToString(head);
    }
    ASSERT_EQ(well_formed(*cs, text, 100).length, glibc_well_formed(glibc, text, four))
        << cs->name << " " << testing::PrintToString(text);
  }
}

TEST(charset_utf8, DecodingAgreesWithGlibc) {
  Glibc_utf8 glibc;
  ASSERT_TRUE(glibc.ok());
  // Every lead byte followed by bytes of each class: ASCII, each continuation range, leads.
  const uint8_t followers[] = {0x00, 0x41, 0x7F, 0x80, 0x8F, 0x90, 0x9F, 0xA0,
                               0xBF, 0xC0, 0xC2, 0xE0, 0xF0, 0xF4, 0xFF};
  for (unsigned lead = 0; lead < 256; ++lead) {
    for (const uint8_t second : followers) {
      for (const uint8_t third : {uint8_t{0x80}, uint8_t{0xBF}, uint8_t{0x41}}) {
        std::string text{static_cast<char>(lead), static_cast<char>(second),
                         static_cast<char>(third), '\x80'};
        expect_glibc_agrees(glibc, text);
      }
    }
  }
  std::mt19937 random(44);
  std::uniform_int_distribution<int> length(1, 12);
  std::uniform_int_distribution<int> byte(0, 255);
  std::uniform_int_distribution<int> choice(0, 3);
  for (int i = 0; i < 20000; ++i) {
    std::string text;
    for (int n = length(random); n > 0; --n) {
      // Mostly continuation bytes and leads, so that long sequences occur.
      const int pick = choice(random);
      text += static_cast<char>(pick == 0   ? byte(random)
                                : pick == 1 ? 0x80 | (byte(random) & 0x3F)
                                : pick == 2 ? 0xE0 | (byte(random) & 0x1F)
                                            : 0x41);
    }
    expect_glibc_agrees(glibc, text);
  }
}

std::string upcase(const CHARSET_INFO& cs, std::string text, size_t room) {
  std::string out(room, '\0');
  out.resize(cs.charset_ops->upcase(&cs, text.data(), text.size(), out.data(), out.size()));
  return out;
}

std::string downcase(const CHARSET_INFO& cs, std::string text, size_t room) {
  std::string out(room, '\0');
  out.resize(cs.charset_ops->downcase(&cs, text.data(), text.size(), out.data(), out.size()));
  return out;
}

TEST(charset_utf8, CaseIntoABuffer) {
  EXPECT_EQ(upcase(mb3(), "ab\xC3\xA9z", 16), "AB\xC3\x89Z");
  EXPECT_EQ(downcase(mb4(), "AB\xC3\x89\xF0\x9F\x98\x80Z", 16), "ab\xC3\xA9\xF0\x9F\x98\x80z");
  // Stops at an invalid sequence, and before a character that has no room.
  EXPECT_EQ(upcase(mb3(),
                   "ab\xFF"
                   "cd",
                   16),
            "AB");
  EXPECT_EQ(upcase(mb3(), "a\xC3\xA9", 2), "A");
  // The turkish pages: i upper-cases to U+0130, two bytes.
  const CHARSET_INFO& turkish = builtin_record("utf8mb4_turkish_ci");
  EXPECT_EQ(upcase(turkish, "istanbul", 16), "\xC4\xB0STANBUL");
  EXPECT_EQ(downcase(turkish, "I", 16), "\xC4\xB1");
  // In place, a longer mapping would overwrite what is not read yet: that character stays.
  std::string text = "istanbul";
  text.resize(
      turkish.charset_ops->upcase(&turkish, text.data(), text.size(), text.data(), text.size()));
  EXPECT_EQ(text, "iSTANBUL");
}

TEST(charset_utf8, CaseOfNulTerminatedTexts) {
  std::string text =
      "ABC\xFF"
      "DEF";
  EXPECT_EQ(mb3().charset_ops->downcase_cstr(&mb3(), text.data()), 3u);
  EXPECT_STREQ(text.c_str(), "abc");
  text = "\xC3\xA9t\xC3\xA9 \xF0\x9F\x98\x80";
  EXPECT_EQ(mb4().charset_ops->upcase_cstr(&mb4(), text.data()), text.size());
  EXPECT_EQ(text, "\xC3\x89T\xC3\x89 \xF0\x9F\x98\x80");
  // A cut character at the NUL ends the text there, without reading past it.
  text = "ab\xC3";
  EXPECT_EQ(mb4().charset_ops->upcase_cstr(&mb4(), text.data()), 2u);
  EXPECT_STREQ(text.c_str(), "AB");

  // Record 233's charset slot with its turkish pages keeps every character.
  const CHARSET_INFO& turkish = builtin_record("utf8mb4_turkish_ci");
  ASSERT_EQ(turkish.unicode_case_info, &qn_case_pages_turkish);
  text = "istanbul";
  EXPECT_EQ(turkish.charset_ops->upcase_cstr(&turkish, text.data()), 8u);
  EXPECT_EQ(text, "iSTANBUL");
  // Dotless i upper-cases to I, one byte shorter: then i has room for the two bytes of its
  // upper case.
  text = "\xC4\xB1i";
  EXPECT_EQ(turkish.charset_ops->upcase_cstr(&turkish, text.data()), 3u);
  EXPECT_EQ(text, "I\xC4\xB0");
}

struct Converted {
  std::string text;
  unsigned errors;
  bool operator==(const Converted&) const = default;
};

Converted convert(const CHARSET_INFO& to, const std::string& src, const CHARSET_INFO& from,
                  size_t room = 64) {
  std::string dst(room, '\xAA');
  unsigned errors = 12345;
  dst.resize(qn_convert(dst.data(), dst.size(), &to, src.data(), src.size(), &from, &errors));
  return {dst, errors};
}

TEST(charset_utf8, Conversion) {
  const CHARSET_INFO& latin1 = qn_charset_latin1;
  EXPECT_EQ(convert(mb4(), "\x41\xE9\x42", latin1), (Converted{"\x41\xC3\xA9\x42", 0}));
  EXPECT_EQ(convert(latin1, "\xF0\x9F\x98\x80", mb4()), (Converted{"?", 1}));
  EXPECT_EQ(convert(mb4(), "\xC3\xA9\xC3\xA9", mb4(), 3), (Converted{"\xC3\xA9", 0}));
  // A byte that no character starts with is replaced; what follows it is kept.
  EXPECT_EQ(convert(mb4(), "abc\xFF'x", mb4()), (Converted{"abc?'x", 1}));
  EXPECT_EQ(convert(mb4(), "abc\xE2'", mb4()), (Converted{"abc?'", 1}));
  // A character cut at the end is dropped without a count.
  EXPECT_EQ(convert(mb4(), "abc\xE2\x82", mb4()), (Converted{"abc", 0}));
  // A code point that utf8mb3 cannot hold.
  EXPECT_EQ(convert(mb3(),
                    "a\xF0\x9F\x98\x80"
                    "b",
                    mb4()),
            (Converted{"a?b", 1}));
}

TEST(charset_utf8, DisplayCells) {
  const auto cells = [](const std::string& text) {
    return mb4().charset_ops->display_cells(&mb4(), text.data(), text.data() + text.size());
  };
  EXPECT_EQ(cells("\xE4\xB8\x80"), 2u);
  EXPECT_EQ(cells("A"), 1u);
  EXPECT_EQ(cells("\xF0\x9F\x98\x80"), 0u);
}

}  // namespace
