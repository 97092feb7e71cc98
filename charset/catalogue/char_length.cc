/*
 * Tells how many bytes a character takes, in two ways. The mbcharlen functions judge by the
 * leading value alone and see no text, while the is_mb_char functions check the bytes between
 * begin and end and return 0 if no complete, acceptable character starts there. A lead may
 * therefore promise a length that the text does not keep. In the charsets that have single-byte
 * characters, such a character also gives 0 from is_mb_char, so 0 alone does not mean bad input.
 * The functions keep no state and ignore their CHARSET_INFO argument.
 */
#include "catalogue/char_length.h"

#include <cstddef>
#include <cstdint>

namespace {

using Byte = unsigned char;

// Both ends are included.
constexpr bool in(unsigned b, unsigned lo, unsigned hi) { return b >= lo && b <= hi; }

// Plain char may be signed, and then bytes from 0x80 up would be negative and fail every range
// test below.
const Byte* bytes(const char* p) { return reinterpret_cast<const Byte*>(p); }

// The result is signed, so a begin past end gives a negative count and fails the minimum-length
// tests instead of looking like a huge length.
ptrdiff_t remaining(const char* begin, const char* end) { return end - begin; }

// A two-byte character whose lead and trail are accepted by the two predicates.
template <typename Lead, typename Trail>
unsigned double_byte(const char* begin, const char* end, Lead lead, Trail trail) {
  // Both bytes must be present before p[1] is read; a lead cut off at the end of the text gives 0.
  if (remaining(begin, end) < 2) return 0;
  const Byte* p = bytes(begin);
  return lead(p[0]) && trail(p[1]) ? 2 : 0;
}

// Continuation bytes have the form 10xxxxxx, that is 0x80-0xBF.
bool is_utf8_continuation(Byte b) { return (b & 0xC0) == 0x80; }

// Length of a valid UTF-8 sequence of two bytes or more at begin, 0 otherwise.
unsigned utf8_multibyte_length(const char* begin, const char* end, bool four_byte_forms) {
  const ptrdiff_t left = remaining(begin, end);
  if (left < 2) return 0;
  const Byte* p = bytes(begin);
  const Byte lead = p[0];
  // 0xC0 and 0xC1 are left out because they could only encode codes below 0x80, which have a
  // one-byte form.
  if (in(lead, 0xC2, 0xDF)) return is_utf8_continuation(p[1]) ? 2 : 0;
  if (in(lead, 0xE0, 0xEF)) {
    if (left < 3 || !is_utf8_continuation(p[1]) || !is_utf8_continuation(p[2])) return 0;
    const uint32_t code = (lead & 0x0Fu) << 12 | (p[1] & 0x3Fu) << 6 | (p[2] & 0x3Fu);
    // Rebuilding the code catches what the byte pattern alone lets through. E2 82 AC gives 0x20AC
    // and is accepted; E0 80 80 gives 0, an overlong form, and ED A0 80 gives 0xD800, a surrogate,
    // so both are refused.
    return code >= 0x800 && !in(code, 0xD800, 0xDFFF) ? 3 : 0;
  }
  if (four_byte_forms && in(lead, 0xF0, 0xF7)) {
    if (left < 4 || !is_utf8_continuation(p[1]) || !is_utf8_continuation(p[2]) ||
        !is_utf8_continuation(p[3])) {
      return 0;
    }
    const uint32_t code =
        (lead & 0x07u) << 18 | (p[1] & 0x3Fu) << 12 | (p[2] & 0x3Fu) << 6 | (p[3] & 0x3Fu);
    // The lower bound refuses overlong forms and the upper one codes beyond Unicode: F4 90 80 80
    // gives 0x110000 and returns 0. Leads 0xF5-0xF7 pass the lead test but fail here.
    return in(code, 0x10000, 0x10FFFF) ? 4 : 0;
  }
  return 0;
}

// Unlike utf8_multibyte_length, this gives 1 for ASCII. 0 marks a byte that cannot start a
// character, such as a continuation byte, 0xC0 or 0xC1.
unsigned utf8_lead_length(unsigned b, bool four_byte_forms) {
  if (b <= 0x7F) return 1;
  if (in(b, 0xC2, 0xDF)) return 2;
  if (in(b, 0xE0, 0xEF)) return 3;
  if (four_byte_forms && in(b, 0xF0, 0xF7)) return 4;
  return 0;
}

// UTF-16 unit at p; the byte order decides which byte is high.
uint32_t utf16_unit(const Byte* p, bool little_endian) {
  return little_endian ? (p[1] << 8 | p[0]) : (p[0] << 8 | p[1]);
}

unsigned utf16_length(const char* begin, const char* end, bool little_endian) {
  const ptrdiff_t left = remaining(begin, end);
  if (left < 2) return 0;
  const Byte* p = bytes(begin);
  const uint32_t unit = utf16_unit(p, little_endian);
  // A unit outside the surrogate range is a whole character. D83D followed by DE00 goes on to the
  // pair test and gives 4; D83D followed by 0041 gives 0.
  if (!in(unit, 0xD800, 0xDFFF)) return 2;
  if (unit >= 0xDC00 || left < 4) return 0;  // a low surrogate first, or a cut pair
  return in(utf16_unit(p + 2, little_endian), 0xDC00, 0xDFFF) ? 4 : 0;
}

// The gap 0xA0-0xDF holds the single-byte half-width katakana, so those bytes must not be taken as
// leads.
bool sjis_lead(unsigned b) { return in(b, 0x81, 0x9F) || in(b, 0xE0, 0xFC); }
bool sjis_trail(unsigned b) { return in(b, 0x40, 0x7E) || in(b, 0x80, 0xFC); }

// Bytes that are not leads count as 1, including ones that are invalid alone.
unsigned sjis_mbcharlen(unsigned b) { return sjis_lead(b) ? 2 : 1; }

unsigned sjis_is_mb_char(const char* begin, const char* end) {
  return double_byte(begin, end, sjis_lead, sjis_trail);
}

bool euc_byte(unsigned b) { return in(b, 0xA1, 0xFE); }

// 0x8F introduces a three-byte character and 0x8E a two-byte one. Neither lies in the euc_byte
// range, so they need their own tests.
unsigned euc_mbcharlen(unsigned b) {
  if (b == 0x8F) return 3;
  return b == 0x8E || euc_byte(b) ? 2 : 1;
}

unsigned euc_is_mb_char(const char* begin, const char* end) {
  const ptrdiff_t left = remaining(begin, end);
  if (left < 2) return 0;
  const Byte* p = bytes(begin);
  if (euc_byte(p[0])) return euc_byte(p[1]) ? 2 : 0;
  // After 0x8E the second byte is half-width katakana, a narrower range than euc_byte: 8E E0 gives
  // 0.
  if (p[0] == 0x8E) return in(p[1], 0xA1, 0xDF) ? 2 : 0;
  // The length test comes first so that p[2] is not read past the end.
  if (p[0] == 0x8F) return left >= 3 && euc_byte(p[1]) && euc_byte(p[2]) ? 3 : 0;
  return 0;
}

bool gb18030_lead(unsigned b) { return in(b, 0x81, 0xFE); }
bool gb18030_two_byte_trail(unsigned b) { return in(b, 0x40, 0x7E) || in(b, 0x80, 0xFE); }
bool gb18030_digit(unsigned b) { return in(b, 0x30, 0x39); }

}  // namespace

unsigned qn_mbcharlen_8bit(const CHARSET_INFO*, unsigned) { return 1; }

unsigned qn_mbcharlen_big5(const CHARSET_INFO*, unsigned b) { return in(b, 0xA1, 0xF9) ? 2 : 1; }

// Trail bytes 0x40-0x7E overlap ASCII, so a byte that looks like a letter may be the second half
// of a character. Text has to be walked from a known character start.
unsigned qn_is_mb_char_big5(const CHARSET_INFO*, const char* begin, const char* end) {
  return double_byte(
      begin, end, [](unsigned b) { return in(b, 0xA1, 0xF9); },
      [](unsigned b) { return in(b, 0x40, 0x7E) || in(b, 0xA1, 0xFE); });
}

unsigned qn_mbcharlen_gb2312(const CHARSET_INFO*, unsigned b) { return in(b, 0xA1, 0xF7) ? 2 : 1; }

unsigned qn_is_mb_char_gb2312(const CHARSET_INFO*, const char* begin, const char* end) {
  return double_byte(
      begin, end, [](unsigned b) { return in(b, 0xA1, 0xF7); },
      [](unsigned b) { return in(b, 0xA1, 0xFE); });
}

unsigned qn_mbcharlen_gbk(const CHARSET_INFO*, unsigned b) { return in(b, 0x81, 0xFE) ? 2 : 1; }

unsigned qn_is_mb_char_gbk(const CHARSET_INFO*, const char* begin, const char* end) {
  return double_byte(
      begin, end, [](unsigned b) { return in(b, 0x81, 0xFE); },
      [](unsigned b) { return in(b, 0x40, 0x7E) || in(b, 0x80, 0xFE); });
}

unsigned qn_mbcharlen_sjis(const CHARSET_INFO*, unsigned b) { return sjis_mbcharlen(b); }

unsigned qn_is_mb_char_sjis(const CHARSET_INFO*, const char* begin, const char* end) {
  return sjis_is_mb_char(begin, end);
}

unsigned qn_mbcharlen_cp932(const CHARSET_INFO*, unsigned b) { return sjis_mbcharlen(b); }

unsigned qn_is_mb_char_cp932(const CHARSET_INFO*, const char* begin, const char* end) {
  return sjis_is_mb_char(begin, end);
}

unsigned qn_mbcharlen_ujis(const CHARSET_INFO*, unsigned b) { return euc_mbcharlen(b); }

unsigned qn_is_mb_char_ujis(const CHARSET_INFO*, const char* begin, const char* end) {
  return euc_is_mb_char(begin, end);
}

unsigned qn_mbcharlen_eucjpms(const CHARSET_INFO*, unsigned b) { return euc_mbcharlen(b); }

unsigned qn_is_mb_char_eucjpms(const CHARSET_INFO*, const char* begin, const char* end) {
  return euc_is_mb_char(begin, end);
}

unsigned qn_mbcharlen_euckr(const CHARSET_INFO*, unsigned b) { return in(b, 0x81, 0xFE) ? 2 : 1; }

// Trails in the ASCII range are limited to letters: 81 41 gives 2, but 81 5B gives 0.
unsigned qn_is_mb_char_euckr(const CHARSET_INFO*, const char* begin, const char* end) {
  return double_byte(
      begin, end, [](unsigned b) { return in(b, 0x81, 0xFE); },
      [](unsigned b) { return in(b, 0x41, 0x5A) || in(b, 0x61, 0x7A) || in(b, 0x81, 0xFE); });
}

// The value is either one byte or the first two bytes as first << 8 | second. A lead alone gives
// 0, since the second byte decides the length: 0x81 gives 0, 0x8140 gives 2 and 0x8130 gives 4.
unsigned qn_mbcharlen_gb18030(const CHARSET_INFO*, unsigned value) {
  if (value <= 0xFF) return gb18030_lead(value) ? 0 : 1;
  if (!gb18030_lead(value >> 8) || value > 0xFFFF) return 0;
  const unsigned second = value & 0xFF;
  if (gb18030_two_byte_trail(second)) return 2;
  return gb18030_digit(second) ? 4 : 0;
}

unsigned qn_is_mb_char_gb18030(const CHARSET_INFO*, const char* begin, const char* end) {
  const ptrdiff_t left = remaining(begin, end);
  if (left < 2) return 0;
  const Byte* p = bytes(begin);
  if (!gb18030_lead(p[0])) return 0;
  if (gb18030_two_byte_trail(p[1])) return 2;
  // The four-byte form alternates lead and digit, as in 81 30 81 30. Digits (0x30-0x39) lie
  // outside the two-byte trail ranges, so the two forms cannot be confused.
  if (left >= 4 && gb18030_digit(p[1]) && gb18030_lead(p[2]) && gb18030_digit(p[3])) return 4;
  return 0;
}

// Without the four-byte forms, 0xF0-0xF7 give 0.
unsigned qn_mbcharlen_utf8mb3(const CHARSET_INFO*, unsigned b) {
  return utf8_lead_length(b, false);
}

unsigned qn_is_mb_char_utf8mb3(const CHARSET_INFO*, const char* begin, const char* end) {
  return utf8_multibyte_length(begin, end, false);
}

unsigned qn_mbcharlen_utf8mb4(const CHARSET_INFO*, unsigned b) { return utf8_lead_length(b, true); }

unsigned qn_is_mb_char_utf8mb4(const CHARSET_INFO*, const char* begin, const char* end) {
  return utf8_multibyte_length(begin, end, true);
}

unsigned qn_mbcharlen_ucs2(const CHARSET_INFO*, unsigned) { return 2; }

// Length is the sole test, so surrogate units are accepted too.
unsigned qn_is_mb_char_ucs2(const CHARSET_INFO*, const char* begin, const char* end) {
  return remaining(begin, end) >= 2 ? 2 : 0;
}

unsigned qn_mbcharlen_utf32(const CHARSET_INFO*, unsigned) { return 4; }

// The code value is not checked, just that four bytes are there.
unsigned qn_is_mb_char_utf32(const CHARSET_INFO*, const char* begin, const char* end) {
  return remaining(begin, end) >= 4 ? 4 : 0;
}

// b is the high byte of the first unit, which comes first in big-endian text; 0xD8-0xDB mark a
// high surrogate and so a pair.
unsigned qn_mbcharlen_utf16(const CHARSET_INFO*, unsigned b) { return in(b, 0xD8, 0xDB) ? 4 : 2; }

unsigned qn_is_mb_char_utf16(const CHARSET_INFO*, const char* begin, const char* end) {
  return utf16_length(begin, end, false);
}

// The high byte comes second here: 3D D8 00 DE reads as D83D DE00 and gives 4.
unsigned qn_is_mb_char_utf16le(const CHARSET_INFO*, const char* begin, const char* end) {
  return utf16_length(begin, end, true);
}
