/*
 * Checks UTF-8 and wide-string conversion, truncation, UTF-8 validation, hex and bit strings, and
 * percent coding, mostly through tables of literal inputs and results. The conversion and
 * truncation tests run once under each of two process locales, set and restored by their fixture,
 * and expect the same results in both. A separate loop compares the encoder with the C library's
 * over the code points. The wide-string cases count one wchar_t per code point, so they need a
 * 32-bit wchar_t.
 */
#include "utils/utils_encoding.h"

#include <locale.h>
#include <clocale>
#include <cstdint>
#include <cwchar>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

namespace shcore {
namespace {

// Runs the conversion table under a given process locale: the results must not change.
class Encoding_in_locale : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    // A null argument only queries the locale. The name is copied because a later setlocale call
    // may overwrite the returned buffer, and it is saved before the assertion because TearDown
    // runs even when SetUp fails.
    saved_ = std::setlocale(LC_ALL, nullptr);
    ASSERT_NE(std::setlocale(LC_ALL, GetParam()), nullptr) << GetParam();
  }
  void TearDown() override { std::setlocale(LC_ALL, saved_.c_str()); }

 private:
  std::string saved_;
};

TEST_P(Encoding_in_locale, Utf8ToWide) {
  struct Case {
    std::string bytes;
    std::wstring wide;
  };
  // Conversion stops without an error at the first null or malformed byte and keeps what came
  // before it. Malformed here covers overlong forms (C0 80), surrogates (ED A0 80), values above
  // U+10FFFF (F4 90 80 80) and cut or stray sequences.
  const Case cases[] = {
      {"\x61\xC3\xA9\x62", L"a\u00E9b"},
      {"\x61\xFF\x62", L"a"},
      {std::string("a\0b", 3), L"a"},
      {"a\xE2\x82", L"a"},
      {"\xE2\x82\xAC", L"\u20AC"},
      {"x\xF0\x9F\x98\x80y", L"x\U0001F600y"},
      {"\xF4\x8F\xBF\xBF", L"\U0010FFFF"},
      {"a\xC0\x80z", L"a"},
      {"a\xED\xA0\x80z", L"a"},
      {"a\xF4\x90\x80\x80z", L"a"},
      {"a\x80z", L"a"},
      {"a\xC3z", L"a"},
      {"", L""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    EXPECT_EQ(utf8_to_wide(c.bytes), c.wide);
    EXPECT_EQ(utf8_to_wide(c.bytes.data(), c.bytes.size()), c.wide);
    EXPECT_EQ(utf8_to_wide(c.bytes.c_str()), c.wide);
  }
  EXPECT_EQ(utf8_to_wide(static_cast<const char*>(nullptr)), L"");
}

TEST_P(Encoding_in_locale, WideToUtf8) {
  EXPECT_EQ(wide_to_utf8(L"\u00E9"), "\xC3\xA9");
  // The literal is split because b is a hex digit and would otherwise join the \xA9 escape.
  EXPECT_EQ(wide_to_utf8(std::wstring(L"a\u00E9b")),
            "a\xC3\xA9"
            "b");
  EXPECT_EQ(wide_to_utf8(L"\u20AC\U0001F600", 2), "\xE2\x82\xAC\xF0\x9F\x98\x80");
  // These are the edges of each encoded length: one byte up to U+007F, two up to U+07FF, three up
  // to U+FFFF, then four.
  EXPECT_EQ(wide_to_utf8(L"\u007F\u0080\u07FF\u0800\uFFFF\U00010000"),
            "\x7F\xC2\x80\xDF\xBF\xE0\xA0\x80\xEF\xBF\xBF\xF0\x90\x80\x80");
  EXPECT_EQ(wide_to_utf8(L""), "");
  // Surrogates and values above U+10FFFF throw, even after a valid character, whereas utf8_to_wide
  // returns the part before the bad input.
  for (wchar_t bad : {static_cast<wchar_t>(0xD800), static_cast<wchar_t>(0xDFFF),
                      static_cast<wchar_t>(0x110000), static_cast<wchar_t>(-1)}) {
    SCOPED_TRACE(static_cast<long>(bad));
    const wchar_t text[] = {L'a', bad};
    EXPECT_THROW((void)wide_to_utf8(text, 2), std::length_error);
  }
}

TEST_P(Encoding_in_locale, Truncate) {
  struct Case {
    std::string text;
    std::size_t n;
    std::string expected;
  };
  const Case cases[] = {
      {"h\xC3\xA9llo", 2, "h\xC3\xA9"},
      {"h\xC3\xA9llo", 1, "h"},
      {"h\xC3\xA9llo", 0, ""},
      {"h\xC3\xA9llo", 99, "h\xC3\xA9llo"},
      {"\xF0\x9F\x98\x80\xF0\x9F\x98\x80", 1, "\xF0\x9F\x98\x80"},
      {"ab\xFF"
       "cd",
       4, "ab"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text + " / " + std::to_string(c.n));
    EXPECT_EQ(truncate(c.text, c.n), c.expected);
    EXPECT_EQ(truncate(c.text.data(), c.text.size(), c.n), c.expected);
  }
  EXPECT_EQ(truncate(std::wstring(L"h\u00E9llo"), 2), L"h\u00E9");
  EXPECT_EQ(truncate(L"abc", 3, 10), L"abc");
  // The first number is the text's length and the second the limit, so only two characters are
  // read here.
  EXPECT_EQ(truncate(L"abc", 2, 10), L"ab");
}

INSTANTIATE_TEST_SUITE_P(shcore_strings, Encoding_in_locale, ::testing::Values("C", "C.UTF-8"),
                         [](const auto& info) {
                           // GoogleTest allows only letters, digits and underscores in these
                           // names, and they must be unique. A third locale would need its own
                           // branch, as every value but C maps to the same name.
                           return std::string(info.param) == "C" ? std::string("C_locale")
                                                                 : std::string("C_UTF8_locale");
                         });

// Every scalar value survives the round trip and encodes as the system's own UTF-8
// converter encodes it.
TEST(shcore_strings, EveryScalarValueRoundTrips) {
  const locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
  ASSERT_NE(utf8, static_cast<locale_t>(nullptr));
  // Sets the locale for this thread only; wcrtomb below encodes by it.
  const locale_t previous = uselocale(utf8);
  // Starts at 1 because utf8_to_wide stops at a null and would return an empty string for U+0000.
  for (std::uint32_t cp = 1; cp <= 0x10FFFF; ++cp) {
    // Surrogates are not scalar values, and wide_to_utf8 throws on them.
    if (cp >= 0xD800 && cp <= 0xDFFF) continue;
    const wchar_t wide = static_cast<wchar_t>(cp);
    const std::string bytes = wide_to_utf8(&wide, 1);
    char reference[MB_LEN_MAX];
    std::mbstate_t state{};
    const std::size_t length = std::wcrtomb(reference, wide, &state);
    ASSERT_EQ(bytes, std::string(reference, length)) << std::hex << cp;
    ASSERT_TRUE(is_valid_utf8(bytes)) << std::hex << cp;
    ASSERT_EQ(utf8_to_wide(bytes), std::wstring(1, wide)) << std::hex << cp;
  }
  // The old locale goes back first, since freeing one still in use is undefined.
  uselocale(previous);
  freelocale(utf8);
}

TEST(shcore_strings, IsValidUtf8) {
  struct Case {
    std::string bytes;
    bool valid;
  };
  // ED 9F BF and EE 80 80 are U+D7FF and U+E000, the neighbours of the surrogate gap. E0 9F BF is
  // overlong: it spells U+07FF in three bytes where two suffice. A null byte is valid here, though
  // it ends a conversion.
  const Case cases[] = {
      {"", true},
      {"plain ascii", true},
      {std::string("\0", 1), true},
      {"\xE2\x82\xAC", true},
      {"\xC2\x80", true},
      {"\xF4\x8F\xBF\xBF", true},
      {"\xED\x9F\xBF", true},
      {"\xEE\x80\x80", true},
      {"\xC0\x80", false},
      {"\xC1\xBF", false},
      {"\xE0\x9F\xBF", false},
      {"\xF0\x8F\xBF\xBF", false},
      {"\xED\xA0\x80", false},
      {"\xED\xBF\xBF", false},
      {"\xF4\x90\x80\x80", false},
      {"\xF7\xBF\xBF\xBF", false},
      {"\x80", false},
      {"\xBF", false},
      {"\xF8\x88\x80\x80\x80", false},
      {"\xFE", false},
      {"\xFF", false},
      {"ok\xE2\x82", false},
      {"\xC3", false},
      {"\xC3\x41", false},
      {"\xE2\x28\xA1", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(string_to_hex(c.bytes));
    EXPECT_EQ(is_valid_utf8(c.bytes), c.valid);
  }
}

TEST(shcore_strings, StringToHex) {
  EXPECT_EQ(string_to_hex(std::string("\x00\xAB", 2), true), "0x00AB");
  EXPECT_EQ(string_to_hex(std::string("\x00\xAB", 2), false), "00AB");
  EXPECT_EQ(string_to_hex("\x01\x23\x45\x67\x89\xAB\xCD\xEF\xFF"), "0123456789ABCDEFFF");
  // The prefix is written even when there are no bytes.
  EXPECT_EQ(string_to_hex("", true), "0x");
  EXPECT_EQ(string_to_hex(""), "");
}

TEST(shcore_strings, BitStrings) {
  struct Case {
    std::uint64_t value;
    int bits;
    const char* text;
  };
  // The lowest bits are written, highest first: 5 gives 0101 in four bits and 1 in one. Widths
  // outside 1 to 64 give an empty string.
  const Case cases[] = {
      {5, 4, "0101"},
      {5, 1, "1"},
      {0, 3, "000"},
      {~std::uint64_t{0}, 64, "1111111111111111111111111111111111111111111111111111111111111111"},
      {std::uint64_t{1} << 63, 64,
       "1000000000000000000000000000000000000000000000000000000000000000"},
      {0xFF, 0, ""},
      {0xFF, 65, ""},
      {0xFF, -1, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bits);
    EXPECT_EQ(bits_to_string(c.value, c.bits), c.text);
    if (c.bits >= 1 && c.bits <= 64) {
      // Shifting a 64-bit value by 64 is undefined, so the full width has its own case.
      const std::uint64_t mask =
          c.bits == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << c.bits) - 1;
      EXPECT_EQ(string_to_bits(c.text), std::make_pair(c.value & mask, c.bits));
    }
  }
  EXPECT_EQ(string_to_bits(""), std::make_pair(std::uint64_t{0}, 0));
  // All zeros would fit in the value, so it is the length alone that is refused.
  try {
    (void)string_to_bits(std::string(65, '0'));
    FAIL() << "expected std::invalid_argument";
  } catch (const std::invalid_argument& e) {
    EXPECT_STREQ(e.what(), "bit string length must be <= 64");
  }
  EXPECT_THROW((void)string_to_bits("012"), std::invalid_argument);
  EXPECT_THROW((void)string_to_bits(" 1"), std::invalid_argument);
}

TEST(shcore_strings, BitStringsAsHex) {
  struct Case {
    int bits, size;
  };
  // Digits come in whole bytes: 9 bits need two bytes, hence 4 digits.
  for (const Case& c : {Case{12, 4}, Case{8, 2}, Case{1, 2}, Case{4, 2}, Case{9, 4}, Case{64, 16},
                        Case{63, 16}, Case{0, 0}}) {
    SCOPED_TRACE(c.bits);
    EXPECT_EQ(bits_to_string_hex_size(c.bits), c.size);
  }
  EXPECT_EQ(bits_to_string_hex(0x0F, 12), "0x000F");
  EXPECT_EQ(bits_to_string_hex(0xAB, 8), "0xAB");
  EXPECT_EQ(bits_to_string_hex(1, 1), "0x01");
  EXPECT_EQ(bits_to_string_hex(~std::uint64_t{0}, 64), "0xFFFFFFFFFFFFFFFF");
  // Bits above the field's width are not part of its value.
  EXPECT_EQ(bits_to_string_hex(0x1F0F, 12), "0x0F0F");
}

TEST(shcore_strings, PercentCoding) {
  struct Case {
    const char *plain, *encoded;
  };
  const Case cases[] = {
      {"a b/c", "a%20b%2Fc"},
      {"AZaz09-._~", "AZaz09-._~"},
      {"100%+?&=#", "100%25%2B%3F%26%3D%23"},
      {"\xC3\xA9\x01", "%C3%A9%01"},
      {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.plain);
    EXPECT_EQ(pctencode(c.plain), c.encoded);
    EXPECT_EQ(pctdecode(c.encoded), c.plain);
  }
  struct Decode {
    const char *encoded, *decoded;
  };
  // An escape without two hex digits is copied as it stands. In %%41 the first % is kept and %41
  // then becomes A. A plus sign does not turn into a space.
  for (const Decode& d : {Decode{"a%2fb%zz%", "a/b%zz%"}, Decode{"%4", "%4"}, Decode{"%%41", "%A"},
                          Decode{"a+b", "a+b"}, Decode{"%", "%"}, Decode{"%g1%1g", "%g1%1g"},
                          Decode{"%7e%7E", "~~"}}) {
    SCOPED_TRACE(d.encoded);
    EXPECT_EQ(pctdecode(d.encoded), d.decoded);
  }
}

}  // namespace
}  // namespace shcore
