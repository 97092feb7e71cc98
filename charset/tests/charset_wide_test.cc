// The character sets utf16, utf16le, utf32 and ucs2: codecs, lengths, case, formatting, fill,
// scan and the number parsers.
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "number_slots/number_slots_ascii.h"
#include "qn_charsets.h"
#include "qn_numbers.h"
#include "tests/glibc_decoder.h"
#include "tests/test_records.h"
#include "tests/utf8_test_texts.h"
#include "unicode/wide_ops.h"

namespace {

using charset_test::builtin_record;
using charset_test::unicode::decode;
using charset_test::unicode::Decoded;
using charset_test::unicode::encode;
using charset_test::unicode::Encoded;
using charset_test::unicode::encoded;
using charset_test::unicode::well_formed;
using charset_test::unicode::Well_formed;
using namespace std::string_literals;

// The tests tell the character sets apart by address, as in cs == &ucs2(), so builtin_record has
// to return the same object on each call for a name.
const CHARSET_INFO& utf16() { return builtin_record("utf16_general_ci"); }
const CHARSET_INFO& utf16le() { return builtin_record("utf16le_general_ci"); }
const CHARSET_INFO& utf32() { return builtin_record("utf32_general_ci"); }
const CHARSET_INFO& ucs2() { return builtin_record("ucs2_general_ci"); }

// The array is filled during static initialization, so builtin_record must already work before the
// tests start.
const CHARSET_INFO* const kWide[] = {&utf16(), &utf16le(), &utf32(), &ucs2()};

TEST(charset_wide, DecodeTable) {
  // A positive result is the number of bytes read and 0 an invalid sequence. From -101 down the
  // text is too short: -102 and -104 ask for 2 and 4 bytes, while an empty text gives -101 even
  // where a unit is longer. The pair D83D DE00 decodes as 0x10000 + 0x3D * 0x400 + 0x200 =
  // 0x1F600.
  const struct {
    const CHARSET_INFO* cs;
    std::string bytes;
    Decoded want;
  } rows[] = {
      {&utf16(), "\xD8\x3D\xDE\x00"s, {4, 0x1F600}},
      {&utf16(), "\xD8\x3D", {-104, 0}},
      {&utf16(), "\xDE\x00"s, {0, 0}},
      {&utf16(), "\xD8\x3D\x00\x41"s, {0, 0}},
      {&utf16(), "\x00\x41"s, {2, 0x41}},
      {&utf16(), "\x00"s, {-102, 0}},
      {&utf16(), "", {-101, 0}},
      {&utf16le(), "\x3D\xD8\x00\xDE"s, {4, 0x1F600}},
      {&utf16le(), "\x41\x00"s, {2, 0x41}},
      {&utf16le(), "\x00\xDE"s, {0, 0}},
      {&utf16le(), "\x3D\xD8"s, {-104, 0}},
      {&ucs2(), "\xD8\x00"s, {2, 0xD800}},
      {&ucs2(), "\x4E\x2D"s, {2, 0x4E2D}},
      {&ucs2(), "\x4E"s, {-102, 0}},
      {&utf32(), "\x00\x01\xF6\x00"s, {4, 0x1F600}},
      {&utf32(), "\x00\x10\xFF\xFF"s, {4, 0x10FFFF}},
      {&utf32(), "\x00\x11\x00\x00"s, {0, 0}},  // above U+10FFFF
      {&utf32(), "\x00\x00\xD8\x00"s, {0, 0}},  // a surrogate
      {&utf32(), "\xFF\xFF\xFF\xFF"s, {0, 0}},
      {&utf32(), "\x00\x00\x41"s, {-104, 0}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(testing::Message() << row.cs->name << " " << testing::PrintToString(row.bytes));
    EXPECT_EQ(decode(*row.cs, row.bytes), row.want);
  }
}

TEST(charset_wide, EncodeTable) {
  // The results mirror decoding: bytes written, 0 for a code the set cannot hold, or a negative
  // value for the room that is lacking. U+1F600 with 3 bytes of room gives -104, and nothing is
  // stored. ucs2 accepts 0xD800 as a plain unit, while the others refuse surrogates.
  const struct {
    const CHARSET_INFO* cs;
    uint64_t code;
    size_t room;
    Encoded want;
  } rows[] = {
      {&utf16(), 0x41, 2, {2, "\x00\x41"s}},
      {&utf16(), 0x1F600, 4, {4, "\xD8\x3D\xDE\x00"s}},
      {&utf16(), 0x1F600, 3, {-104, ""}},
      {&utf16(), 0x41, 1, {-102, ""}},
      {&utf16(), 0x41, 0, {-101, ""}},
      {&utf16(), 0xD800, 4, {0, ""}},
      {&utf16(), 0x110000, 4, {0, ""}},
      {&utf16le(), 0x41, 2, {2, "\x41\x00"s}},
      {&utf16le(), 0x1F600, 4, {4, "\x3D\xD8\x00\xDE"s}},
      {&utf16le(), 0xDC00, 4, {0, ""}},
      {&utf32(), 0x1F600, 4, {4, "\x00\x01\xF6\x00"s}},
      {&utf32(), 0x41, 3, {-104, ""}},
      {&utf32(), 0x110000, 4, {0, ""}},
      {&utf32(), 0xD800, 4, {0, ""}},
      {&ucs2(), 0xD800, 2, {2, "\xD8\x00"s}},
      {&ucs2(), 0x10000, 2, {0, ""}},
      {&ucs2(), 0x41, 1, {-102, ""}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(testing::Message() << row.cs->name << " " << std::hex << row.code);
    EXPECT_EQ(encode(*row.cs, row.code, row.room), row.want);
  }
}

TEST(charset_wide, EveryCodePointEncodesAndDecodesBack) {
  for (const CHARSET_INFO* cs : kWide) {
    const uint64_t last = cs == &ucs2() ? 0xFFFF : 0x10FFFF;
    for (uint64_t code = 0; code <= last; ++code) {
      // Encoding a surrogate gives 0 in the other three sets, so only ucs2 goes through this
      // range.
      if (cs != &ucs2() && code >= 0xD800 && code <= 0xDFFF) continue;
      const Encoded e = encode(*cs, code);
      ASSERT_GT(e.result, 0) << cs->name << std::hex << code;
      // The decoder must read exactly as many bytes as the encoder wrote. ASSERT ends the test at
      // the first failure instead of reporting up to a million of them.
      ASSERT_EQ(decode(*cs, e.bytes), (Decoded{e.result, code})) << cs->name << std::hex << code;
    }
  }
}

// glibc's decoders as a second source. They cannot tell a cut character from an invalid one;
// those results rest on the table above.
TEST(charset_wide, DecodingAgreesWithGlibc) {
  // The names state the byte order because glibc's plain "UTF-16" and "UTF-32" look for a byte
  // order mark first.
  const struct {
    const CHARSET_INFO* cs;
    const char* glibc;
    size_t unit;
  } rows[] = {{&utf16(), "UTF-16BE", 2},
              {&utf16le(), "UTF-16LE", 2},
              {&utf32(), "UTF-32BE", 4},
              {&ucs2(), "UCS-2BE", 2}};
  // The fixed seed repeats the same texts on each run, so a failure can be reproduced.
  std::mt19937 random(45);
  std::uniform_int_distribution<int> byte(0, 255);
  for (const auto& row : rows) {
    SCOPED_TRACE(row.cs->name);
    charset_test::Glibc_decoder glibc(row.glibc);
    ASSERT_TRUE(glibc.ok());
    const auto agree = [&](const std::string& bytes) {
      const Decoded ours = decode(*row.cs, bytes);
      // Both sides must see the bytes as exactly one character. For 00 41 00 42 in utf16 our
      // decoder reads 2 of the 4 bytes, so the expected answer is 0, the helper's value for a
      // failure.
      const bool whole = ours.result == static_cast<int>(bytes.size());
      uint32_t want = whole ? static_cast<uint32_t>(ours.code) : 0;
      // ucs2 keeps surrogate units as characters; glibc refuses them.
      if (row.cs == &ucs2() && want >= 0xD800 && want <= 0xDFFF) return;
      // A decoded U+0000 reads as a failure through the glibc helper.
      if (whole && ours.code == 0) return;
      ASSERT_EQ(glibc.decode(bytes), want) << testing::PrintToString(bytes);
    };
    // The step of 7 samples the range to keep the run short; full coverage comes from the
    // round-trip test. It starts at 1 because code point 0 looks like a failure.
    for (uint64_t code = 1; code <= 0x10FFFF; code += 7) {
      const Encoded e = encode(*row.cs, code);
      // Codes that the set cannot encode, such as surrogates in utf16, have no bytes to compare.
      if (e.result > 0) agree(e.bytes);
    }
    for (int i = 0; i < 20000; ++i) {
      std::string bytes;
      const size_t units = 1 + static_cast<size_t>(i % 2);
      for (size_t n = 0; n < units * row.unit; ++n) {
        // High bytes near the surrogates and the planes, so that pairs and limits occur.
        const int b = byte(random);
        // In every third text the first byte of each unit falls in D8 to DF; for example, b = 0x3D
        // gives 0xD8 | 5 = 0xDD. Purely random bytes would seldom form a surrogate pair.
        bytes += static_cast<char>(n % row.unit == 0 && i % 3 == 0 ? 0xD8 | (b & 7) : b);
      }
      // A nonzero first byte puts a utf32 unit far above U+10FFFF. Clearing it in four texts of
      // five leaves enough units that can be valid.
      if (row.cs == &utf32()) bytes[0] = static_cast<char>(i % 5 == 0 ? bytes[0] : 0);
      agree(bytes);
      // The first unit is also checked alone, which covers half of a pair where the text has two
      // units.
      agree(bytes.substr(0, row.unit));
    }
  }
}

size_t char_offset(const CHARSET_INFO& cs, const std::string& text, size_t n) {
  return cs.charset_ops->char_offset(&cs, text.data(), text.data() + text.size(), n);
}

size_t char_count(const CHARSET_INFO& cs, const std::string& text) {
  return cs.charset_ops->char_count(&cs, text.data(), text.data() + text.size());
}

TEST(charset_wide, LengthTables) {
  // The first four bytes read as 0x31323334, above U+10FFFF, so the length is 0 and the error flag
  // is set.
  EXPECT_EQ(well_formed(utf32(), "1234567", 9), (Well_formed{0, 1}));
  EXPECT_EQ(well_formed(utf32(), "\x00\x00\xD8\x00"s, 9), (Well_formed{0, 1}));
  EXPECT_EQ(well_formed(utf32(), "\x00\x11\x00\x00"s, 9), (Well_formed{0, 1}));
  EXPECT_EQ(well_formed(utf32(), "\x00\x00\x00\x41\x00\x10\xFF\xFF"s, 9), (Well_formed{8, 0}));
  // The last argument limits characters, not bytes: one character is four bytes here.
  EXPECT_EQ(well_formed(utf32(), "\x00\x00\x00\x41\x00\x00\x00\x42"s, 1), (Well_formed{4, 0}));
  EXPECT_EQ(well_formed(ucs2(), "\x00\x41\x00\x42\x00"s, 9), (Well_formed{4, 1}));  // a cut unit
  // The limit of two characters is reached before the cut byte, so no error is reported; with a
  // limit of 9, as in the row above, it is.
  EXPECT_EQ(well_formed(ucs2(), "\x00\x41\x00\x42\x00"s, 2), (Well_formed{4, 0}));
  EXPECT_EQ(well_formed(ucs2(), "\x8F\xA1\xA1"s, 9), (Well_formed{2, 1}));
  EXPECT_EQ(well_formed(ucs2(), "\x00\x41\x00\x42"s, 1), (Well_formed{2, 0}));
  // A and the pair make 6 whole bytes; the low surrogate after them has no partner and ends the
  // well-formed part.
  EXPECT_EQ(well_formed(utf16(), "\x00\x41\xD8\x3D\xDE\x00\xDE\x00"s, 9), (Well_formed{6, 1}));
  EXPECT_EQ(well_formed(utf16(), "\x00\x41\xD8\x3D"s, 9), (Well_formed{2, 1}));
  EXPECT_EQ(well_formed(utf16le(), "\x41\x00\x3D\xD8\x00\xDE"s, 9), (Well_formed{6, 0}));

  // "abcd" holds two ucs2 characters. Asking for the third gives the size plus one unit, 4 + 2 =
  // 6, so a caller can recognise a text that is too short by an offset beyond its end.
  EXPECT_EQ(char_offset(ucs2(), "abcd", 3), 6u);
  EXPECT_EQ(char_offset(ucs2(), "abcd", 2), 4u);
  EXPECT_EQ(char_offset(utf32(), "abcdefgh", 3), 12u);
  EXPECT_EQ(char_offset(utf32(), "abcdefgh", 2), 8u);
  // A huge n gives the past-the-end answer, never an offset inside the text.
  const size_t huge = size_t{1} << 62;
  EXPECT_EQ(char_offset(ucs2(), "abcd", huge), 6u);
  // Multiplying 2^62 by the unit size of 4 wraps to 0 in a 64-bit size_t, so the count has to be
  // limited before it is scaled.
  EXPECT_EQ(char_offset(utf32(), "abcdefgh", huge), 12u);
  EXPECT_EQ(char_offset(utf16(), "\x00\x41\xD8\x3D\xDE\x00"s, 2), 6u);
  EXPECT_EQ(char_offset(utf16(), "\x00\x41\xD8\x3D\xDE\x00"s, 3), 8u);
  // The lone low surrogate is not a character, so the second one is not found and the answer is
  // past the end, 4 + 2, although bytes remain.
  EXPECT_EQ(char_offset(utf16(), "\x00\x41\xDE\x00"s, 2), 6u);

  // Counting stops at the lone DE00: A and the pair count, the A behind it does not.
  EXPECT_EQ(char_count(utf16(), "\x00\x41\xD8\x3D\xDE\x00\xDE\x00\x00\x41"s), 2u);
  // utf32 and ucs2 count by size alone: 7 / 4 is 1, even though that unit is no valid character.
  EXPECT_EQ(char_count(utf32(), "1234567"), 1u);
  EXPECT_EQ(char_count(ucs2(), "12345"), 2u);

  const auto trimmed = [](const CHARSET_INFO& cs, const std::string& text) {
    return cs.charset_ops->length_without_trailing_spaces(&cs, text.data(), text.size());
  };
  EXPECT_EQ(trimmed(utf16(), "\x00\x41\x00\x20\x00\x20"s), 2u);
  EXPECT_EQ(trimmed(utf16le(), "\x41\x00\x20\x00"s), 2u);
  // In little-endian order these bytes are U+2000, not a space, so they stay. A search for the
  // byte 0x20 alone would trim them wrongly.
  EXPECT_EQ(trimmed(utf16le(), "\x00\x20"s), 2u);
  EXPECT_EQ(trimmed(utf32(), "\x00\x00\x00\x41\x00\x00\x00\x20"s), 4u);
  EXPECT_EQ(trimmed(ucs2(), "\x00\x20\x00\x20"s), 0u);

  for (const CHARSET_INFO* cs : kWide) {
    const std::string spaces = encoded(*cs, U"  x");
    // Sequence type 2 measures the leading spaces, and its answer is in bytes: two units. Type 1
    // finds nothing in the same text.
    EXPECT_EQ(cs->charset_ops->scan(cs, spaces.data(), spaces.data() + spaces.size(), 2),
              2 * cs->min_char_bytes);
    EXPECT_EQ(cs->charset_ops->scan(cs, spaces.data(), spaces.data() + spaces.size(), 1), 0u);
  }
}

TEST(charset_wide, CaseInPlace) {
  for (const CHARSET_INFO* cs : kWide) {
    SCOPED_TRACE(cs->name);
    std::string text = encoded(*cs, U"abc\u00E9\u0101z");
    // Source and destination are the same buffer. That works because each letter here keeps its
    // encoded size, so writing never overtakes reading.
    EXPECT_EQ(cs->charset_ops->upcase(cs, text.data(), text.size(), text.data(), text.size()),
              text.size());
    EXPECT_EQ(text, encoded(*cs, U"ABC\u00C9\u0100Z"));
    EXPECT_EQ(cs->charset_ops->downcase(cs, text.data(), text.size(), text.data(), text.size()),
              text.size());
    EXPECT_EQ(text, encoded(*cs, U"abc\u00E9\u0101z"));
    // The wide sets leave NUL-terminated texts alone, as their characters contain zero bytes. The
    // answer is 0 even for utf16le, where the first byte is not zero.
    EXPECT_EQ(cs->charset_ops->upcase_cstr(cs, text.data()), 0u);
  }
  // utf16 stops at a unit that does not decode.
  std::string text = "\x00\x61\xDE\x00\x00\x62"s;
  utf16().charset_ops->upcase(&utf16(), text.data(), text.size(), text.data(), text.size());
  EXPECT_EQ(text, "\x00\x41\xDE\x00\x00\x62"s);
}

// The arguments go to the slot behind the format string, so their types must fit the conversions,
// as 7u does for %u and a long for %ld.
template <typename... Args>
std::string format(const CHARSET_INFO& cs, size_t size, const char* format, Args... args) {
  std::string out(size, '\x7F');
  out.resize(cs.charset_ops->format(&cs, out.data(), out.size(), format, args...));
  return out;
}

TEST(charset_wide, Format) {
  std::string out(64, '\x7F');
  EXPECT_EQ(format(ucs2(), 64, "%d-%s", 5, "ab"), "\x00\x35\x00\x2D\x00\x61\x00\x62"s);
  // This call repeats the first one on a buffer that the test keeps, so that the byte after the
  // text can be seen: a zero is written there but not counted in the 8.
  const size_t written =
      ucs2().charset_ops->format(&ucs2(), out.data(), out.size(), "%d-%s", 5, "ab");
  EXPECT_EQ(written, 8u);
  EXPECT_EQ(out[8], '\0');
  EXPECT_EQ(format(ucs2(), 64, "%x%"), "\x00%"s);
  // A null string prints as the full "(null)"; the precision of 2 does not shorten it.
  EXPECT_EQ(format(ucs2(), 64, "%5.2s", static_cast<const char*>(nullptr)),
            encoded(ucs2(), U"(null)"));
  EXPECT_EQ(format(utf16le(), 64, "A%d", -12),
            "A\x00-\x00"
            "1\x00"
            "2\x00"s);
  EXPECT_EQ(format(utf32(), 128, "A%u", 7u), encoded(utf32(), U"A7"));
  // The shift needs a long of 64 bits. The printed value would be wrong if the slot read only an
  // int.
  EXPECT_EQ(format(ucs2(), 64, "%ld", 1L << 40), encoded(ucs2(), U"1099511627776"));  // a long
  // A number needs more than 32 bytes of room (63 for utf32); a string is cut to the room.
  EXPECT_EQ(format(ucs2(), 20, "ab%d", 5), encoded(ucs2(), U"ab"));
  // Room for a terminating unit is kept back: three characters and the terminator take 8 of the 9
  // bytes, and a fourth would need 10. In utf32 three characters and the terminator fill the 16
  // bytes exactly.
  EXPECT_EQ(format(ucs2(), 9, "%s", "abcdefgh"), encoded(ucs2(), U"abc"));
  EXPECT_EQ(format(utf32(), 16, "%s", "abcdefgh"), encoded(utf32(), U"abc"));
  // Nothing is written past the buffer, whatever its size.
  for (size_t size = 0; size < 12; ++size) {
    for (const CHARSET_INFO* cs : kWide) {
      // The four bytes beyond the size passed to the slot hold a marker that must survive. Sizes
      // below one unit matter most, as not even a terminator fits there.
      std::vector<char> buffer(size + 4, '\x55');
      const size_t length =
          cs->charset_ops->format(cs, buffer.data(), size, "xy%s%d", "long text", 123);
      EXPECT_LE(length, size);
      for (size_t i = size; i < buffer.size(); ++i) EXPECT_EQ(buffer[i], '\x55') << cs->name;
    }
  }
}

TEST(charset_wide, DecimalDigits) {
  std::string out(32, '\0');
  const auto digits = [&out](const CHARSET_INFO& cs, int radix, long long value, size_t room) {
    return out.substr(0, cs.charset_ops->longlong_to_decimal(&cs, out.data(), room, radix, value));
  };
  // A negative radix prints the value as signed, a positive one as unsigned. That is why -1 with
  // radix 10 begins 18446744 below, cut to the eight utf32 digits that 32 bytes hold.
  EXPECT_EQ(digits(utf16(), -10, -12, 32), encoded(utf16(), U"-12"));
  // What does not fit is cut.
  EXPECT_EQ(digits(utf32(), 10, -1, 32), encoded(utf32(), U"18446744"));
  // LLONG_MIN has no positive counterpart in long long, so this row covers its magnitude. The 32
  // bytes hold 16 units: the sign and 15 digits.
  EXPECT_EQ(digits(ucs2(), -10, LLONG_MIN, 32), encoded(ucs2(), U"-922337203685477"));
  EXPECT_EQ(digits(ucs2(), -10, 5, 0), "");
  // Three bytes hold one whole unit; the second digit is dropped, not written in half.
  EXPECT_EQ(digits(utf16le(), 10, 42, 3), "4\x00"s);
  EXPECT_EQ(out.substr(0, utf16().charset_ops->long_to_decimal(&utf16(), out.data(), 32, -10, -7L)),
            encoded(utf16(), U"-7"));
}

TEST(charset_wide, Fill) {
  const auto fill = [](const CHARSET_INFO& cs, size_t length, int code) {
    // Two marker bytes follow the range to be filled and show a write beyond it.
    std::string out(length + 2, '\x55');
    cs.charset_ops->fill(&cs, out.data(), length, code);
    return out;
  };
  // Two spaces use 4 bytes, and the fifth, too short for a unit, is set to zero.
  EXPECT_EQ(fill(utf16(), 5, ' '), "\x00 \x00 \x00\x55\x55"s);
  // After one pair 2 bytes remain. Half a pair would be invalid, so they become zero.
  EXPECT_EQ(fill(utf16(), 6, 0x1F600), "\xD8\x3D\xDE\x00\x00\x00\x55\x55"s);
  EXPECT_EQ(fill(utf16le(), 4, ' '), " \x00 \x00\x55\x55"s);
  EXPECT_EQ(fill(utf32(), 6, ' '), "\x00\x00\x00 \x00\x00\x55\x55"s);  // whole units only
  EXPECT_EQ(fill(utf32(), 4, 0x110000), "\x00\x00\x00\x00\x55\x55"s);
  // ucs2 uses only the low 16 bits of the code, 0x0041. Unlike utf16 it leaves the odd last byte
  // untouched, so the marker remains there.
  EXPECT_EQ(fill(ucs2(), 5, 0x10041), "\x00\x41\x00\x41\x55\x55\x55"s);
  EXPECT_EQ(fill(ucs2(), 1, ' '), "\x55\x55\x55"s);
}

struct Parsed {
  // The value is stored as signed, so the largest unsigned 64-bit result appears as -1 in the
  // expectations.
  long long value;
  size_t end;
  int error;
  bool operator==(const Parsed&) const = default;
};

// The parsers return different integer types, so the slot's type is a template parameter and the
// result is cast to long long.
template <typename Slot>
Parsed parse(const CHARSET_INFO& cs, Slot slot, const std::string& text, int base) {
  const char* end = nullptr;
  // No expectation contains -7, so a parser that fails to set the error is noticed.
  int error = -7;
  const auto value =
      static_cast<long long>(slot(&cs, text.data(), text.size(), base, &end, &error));
  return {value, static_cast<size_t>(end - text.data()), error};
}

TEST(charset_wide, IntegerParsers) {
  const CHARSET_INFO& cs = utf16();
  const auto text = [&cs](std::u32string_view t) { return encoded(cs, t); };
  // Space, minus and two digits are four units, so the end is at byte 8, on the x.
  EXPECT_EQ(parse(cs, qn_parse_long_wide, text(U" -12x"), 10), (Parsed{-12, 8, 0}));
  // Without digits the end stays behind the skipped space, at 2, not at the start of the text.
  EXPECT_EQ(parse(cs, qn_parse_long_wide, text(U" x"), 10), (Parsed{0, 2, EDOM}));
  // The value is limited to 32 bits whatever the width of long, yet all 11 digits are consumed: 22
  // bytes.
  EXPECT_EQ(parse(cs, qn_parse_long_wide, text(U"99999999999"), 10),
            (Parsed{2147483647, 22, ERANGE}));
  EXPECT_EQ(parse(cs, qn_parse_long_wide, text(U"-2147483648"), 10), (Parsed{INT_MIN, 22, 0}));
  // Several signs may follow one another, and each minus flips the result: two of them give +7.
  EXPECT_EQ(parse(cs, qn_parse_long_wide, text(U"--7"), 10), (Parsed{7, 6, 0}));
  // A minus on an unsigned parser wraps around without ERANGE: 1 negated has all bits set.
  EXPECT_EQ(parse(cs, qn_parse_ulong_wide, text(U"-1"), 10), (Parsed{-1, 4, 0}));
  EXPECT_EQ(parse(cs, qn_parse_ulong_wide, text(U"4294967296"), 10),
            (Parsed{0xFFFFFFFF, 20, ERANGE}));
  EXPECT_EQ(parse(cs, qn_parse_longlong_wide, text(U"\t+ff"), 16), (Parsed{255, 8, 0}));
  EXPECT_EQ(parse(cs, qn_parse_longlong_wide, text(U"9223372036854775808"), 10),
            (Parsed{LLONG_MAX, 38, ERANGE}));
  EXPECT_EQ(parse(cs, qn_parse_ulonglong_wide, text(U"18446744073709551615"), 10),
            (Parsed{-1, 40, 0}));
  EXPECT_EQ(parse(cs, qn_parse_longlong_wide, text(U""), 10), (Parsed{0, 0, EDOM}));
  // Base 1 is refused with EDOM before anything is read, so the end stays at the start.
  EXPECT_EQ(parse(cs, qn_parse_longlong_wide, text(U"12"), 1), (Parsed{0, 0, EDOM}));
  // An undecodable unit: before the digits, among them.
  EXPECT_EQ(parse(cs, qn_parse_longlong_wide, "\x00 \xDE\x00"s, 10), (Parsed{0, 2, EILSEQ}));
  // A bad unit among the digits discards the 1 already read: the value is 0, and the end points at
  // the bad unit.
  EXPECT_EQ(parse(cs, qn_parse_longlong_wide,
                  "\x00"
                  "1\xDE\x00"s,
                  10),
            (Parsed{0, 2, EILSEQ}));
}

Parsed parse10(const CHARSET_INFO& cs, const std::string& text) {
  // The end pointer works both ways: it passes in the limit of the text and comes back as the
  // place where parsing stopped.
  const char* end = text.data() + text.size();
  int error = -7;
  const long long value = cs.charset_ops->parse_longlong10(&cs, text.data(), &end, &error);
  return {value, static_cast<size_t>(end - text.data()), error};
}

TEST(charset_wide, DecimalParser) {
  for (const CHARSET_INFO* cs : kWide) {
    SCOPED_TRACE(cs->name);
    const size_t u = cs->min_char_bytes;
    const auto text = [cs](std::u32string_view t) { return encoded(*cs, t); };
    EXPECT_EQ(parse10(*cs, text(U"18446744073709551615")), (Parsed{-1, 20 * u, 0}));
    EXPECT_EQ(parse10(*cs, text(U"18446744073709551616")), (Parsed{-1, 20 * u, ERANGE}));
    // The error -1 marks a negative result, not a failure; callers need it to tell LLONG_MIN from
    // an unsigned value with the same bits.
    EXPECT_EQ(parse10(*cs, text(U"-9223372036854775808")), (Parsed{LLONG_MIN, 20 * u, -1}));
    // This text has 20 digits like the largest value but exceeds it in the later ones, so the
    // digit count alone cannot detect the overflow.
    EXPECT_EQ(parse10(*cs, text(U"18446744079999999900")), (Parsed{-1, 20 * u, ERANGE}));
    EXPECT_EQ(parse10(*cs, text(U" \t0042x")), (Parsed{42, 6 * u, 0}));
    // Without a number the end goes back to the start of the text, whereas the parsers with a base
    // stop after the spaces.
    EXPECT_EQ(parse10(*cs, text(U"  x")), (Parsed{0, 0, EDOM}));
    EXPECT_EQ(parse10(*cs, text(U"000")), (Parsed{0, 3 * u, 0}));
    // The end is rounded down to whole units.
    EXPECT_EQ(parse10(*cs, text(U"12") + "\x00"s), (Parsed{12, 2 * u, 0}));
  }
  // An undecodable unit before the number has ended.
  EXPECT_EQ(parse10(utf16(),
                    "\x00"
                    "1\xDE\x00"s),
            (Parsed{0, 0, EDOM}));
}

// Texts of ASCII numbers: spaces and tabs, at most one sign (always followed by a digit),
// digits of the radix, then junk without an x (so no 0x prefix). strtoll also skips \n, \v, \f and
// \r, which these parsers do not, so the texts hold none.
std::string random_number(std::mt19937& random, int radix) {
  const std::string digits = radix == 16 ? "0123456789abcdefABCDEF" : "0123456789";
  const std::string junk = "z. ,-+_#";
  std::uniform_int_distribution<int> count(0, 3);
  std::uniform_int_distribution<size_t> digit(0, digits.size() - 1);
  std::uniform_int_distribution<size_t> junk_char(0, junk.size() - 1);
  std::string text;
  for (int n = count(random); n > 0; --n) text += random() % 2 ? ' ' : '\t';
  // One draw of 0 to 3 chooses the sign: 1 is minus, 2 is plus, 0 and 3 mean none.
  const int sign = count(random);
  if (sign == 1) text += '-';
  if (sign == 2) text += '+';
  // At most 15 hex digits (60 bits) or 18 decimal digits fit into a long long, so strtoll never
  // reaches its limits here.
  const size_t length = 1 + random() % (radix == 16 ? 15 : 18);
  for (size_t n = 0; n < length; ++n) text += digits[digit(random)];
  for (int n = count(random); n > 0; --n) text += junk[junk_char(random)];
  return text;
}

// Each char becomes one code point, which holds for ASCII only: a negative char would turn into a
// huge value.
std::u32string widened(const std::string& text) { return {text.begin(), text.end()}; }

TEST(charset_wide, ParsersAgreeWithTheNarrowOnes) {
  std::mt19937 random(4545);
  for (const CHARSET_INFO* cs : kWide) {
    SCOPED_TRACE(cs->name);
    const size_t u = cs->min_char_bytes;
    for (int i = 0; i < 3000; ++i) {
      for (const int radix : {10, 16}) {
        const std::string narrow = random_number(random, radix);
        const std::string wide = encoded(*cs, widened(narrow));
        char* narrow_end = nullptr;
        errno = 0;
        const long long want = std::strtoll(narrow.c_str(), &narrow_end, radix);
        const Parsed got = parse(*cs, qn_parse_longlong_wide, wide, radix);
        ASSERT_EQ(got.value, want) << narrow;
        // Each ASCII character takes one unit of u bytes, so the narrow end offset times u is the
        // wide one.
        ASSERT_EQ(got.end, static_cast<size_t>(narrow_end - narrow.c_str()) * u) << narrow;
      }
      // Every second text gets a fraction and an exponent. Where no junk comes first, 12 becomes
      // 12.5e1, which is 125 for the double parser, while the integer parser stops at the point.
      const std::string narrow = random_number(random, 10) + (i % 2 ? ".5e1" : "");
      const std::string wide = encoded(*cs, widened(narrow));
      {
        const char* end = narrow.data() + narrow.size();
        int error = 0;
        const double want = qn_strtod(narrow.data(), &end, &error);
        // parse_double gets a copy because it returns its end as a char pointer into the text, and
        // wide is const.
        std::string copy = wide;
        char* wide_end = nullptr;
        int wide_error = 0;
        const double got =
            cs->charset_ops->parse_double(cs, copy.data(), copy.size(), &wide_end, &wide_error);
        // Exact equality is intended: the same digits must give the same double, with no
        // tolerance.
        ASSERT_EQ(got, want) << narrow;
        ASSERT_EQ(static_cast<size_t>(wide_end - copy.data()),
                  static_cast<size_t>(end - narrow.data()) * u)
            << narrow;
        ASSERT_EQ(wide_error, error);
      }
      {
        const char* end = narrow.data() + narrow.size();
        int error = 0;
        const long long want = qn_strtoll10(narrow.data(), &end, &error);
        const Parsed got = parse10(*cs, wide);
        // Value, end and error are compared together, so the -1 for negative numbers must match as
        // well.
        ASSERT_EQ(got, (Parsed{want, static_cast<size_t>(end - narrow.data()) * u, error}))
            << narrow;
      }
      for (const int unsigned_flag : {0, 1}) {
        const char* end = nullptr;
        int error = 0;
        // The 8-bit parser supplies the expected value under the same flag, so signed and unsigned
        // limits and rounding are compared like for like.
        const unsigned long long want = qn_parse_ulonglong10_rounded_8bit(
            &qn_charset_latin1, narrow.data(), narrow.size(), unsigned_flag, &end, &error);
        const char* wide_end = nullptr;
        int wide_error = 0;
        const unsigned long long got = cs->charset_ops->parse_ulonglong10_rounded(
            cs, wide.data(), wide.size(), unsigned_flag, &wide_end, &wide_error);
        ASSERT_EQ(got, want) << narrow;
        ASSERT_EQ(static_cast<size_t>(wide_end - wide.data()),
                  static_cast<size_t>(end - narrow.data()) * u)
            << narrow;
        ASSERT_EQ(wide_error, error) << narrow;
      }
    }
  }
}

}  // namespace
