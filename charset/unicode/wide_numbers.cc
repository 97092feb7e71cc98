// The number parsers of utf16, utf16le, utf32 and ucs2.
#include <cerrno>
#include <climits>
#include <cstdint>

#include "number_slots/number_slots_ascii.h"
#include "qn_charsets.h"
#include "qn_numbers.h"
#include "unicode/wide_codec.h"
#include "unicode/wide_ops.h"

namespace {

const uint8_t* as_bytes(const char* p) { return reinterpret_cast<const uint8_t*>(p); }

// Bytes from the text's start to p.
const char* at(const char* text, const uint8_t* p) { return text + (p - as_bytes(text)); }

// Magnitude and sign are kept apart so that each caller can apply the range of its own type. Once
// overflow is set, value means nothing and the flag must be tested first.
struct Integer {
  uint64_t value = 0;
  bool negative = false;
  bool overflow = false;
};

// Reads sign and digits; false with *end and *error set when no number was read.
bool read_integer(const CHARSET_INFO* cs, const char* text, size_t length, int base, uint64_t max,
                  Integer* number, const char** end, int* error) {
  *error = 0;
  const uint8_t* p = as_bytes(text);
  const uint8_t* const stop = p + length;
  const auto decode = cs->charset_ops->decode_char;
  uint64_t code = 0;
  int used = 0;
  for (;;) {
    // A result of 0 means an undecodable character and a negative one that the text ran out, hence
    // the two error codes below.
    used = decode(cs, &code, p, stop);
    if (used <= 0) {
      *end = at(text, p);
      *error = used == 0 ? EILSEQ : EDOM;
      return false;
    }
    if (code == ' ' || code == '\t' || code == '+') {
      p += used;
    } else if (code == '-') {
      // Signs may repeat and mix with spaces: "- -5" reads as 5.
      number->negative = !number->negative;
      p += used;
    } else {
      break;
    }
  }
  // Tested before the division by radix, so a base of 0 never divides. *end already lies behind
  // the spaces and signs.
  if (base < 2 || base > 36) {
    *end = at(text, p);
    *error = EDOM;
    return false;
  }
  const auto radix = static_cast<uint64_t>(base);
  // The largest value that can still take a digit, and the largest digit it can take. For max
  // 4294967295 in base 10 they are 429496729 and 5, so a final 5 is accepted and a final 6
  // overflows.
  const uint64_t cutoff = max / radix;
  const uint64_t cutlim = max % radix;
  bool any = false;
  // The first round uses the character that ended the sign loop, which is decoded but not yet
  // passed by p.
  for (; used > 0; used = decode(cs, &code, p, stop)) {
    // Starting at radix makes a character that is no digit or letter fail the test below, just
    // like a digit too large for the base.
    uint64_t digit = radix;
    if (code >= '0' && code <= '9') digit = code - '0';
    if (code >= 'A' && code <= 'Z') digit = code - 'A' + 10;
    if (code >= 'a' && code <= 'z') digit = code - 'a' + 10;
    if (digit >= radix) break;
    if (number->value > cutoff || (number->value == cutoff && digit > cutlim)) {
      // Digits are still consumed after an overflow, so *end lands behind the whole number.
      number->overflow = true;
    } else {
      number->value = number->value * radix + digit;
    }
    any = true;
    p += used;
  }
  *end = at(text, p);
  // An undecodable character right after the digits discards the number already read; running out
  // of text (used < 0) does not.
  if (used == 0) {
    *error = EILSEQ;
    return false;
  }
  // Needed because value is 0 both for "0" and for a text without digits.
  if (!any) {
    *error = EDOM;
    return false;
  }
  return true;
}

// The leading characters U+0001-U+0065 of at most 255 bytes, as bytes.
struct Narrow_copy {
  char text[256];
  size_t length = 0;

  Narrow_copy(const CHARSET_INFO* cs, const char* wide, size_t wide_length) {
    const uint8_t* p = as_bytes(wide);
    // The limit counts wide bytes, not characters: 255 bytes hold at most 127 units of a 2-byte
    // form or 63 of utf32, so text has room for them and the closing zero.
    const uint8_t* const stop = p + (wide_length < 255 ? wide_length : 255);
    for (;;) {
      uint64_t code = 0;
      const int used = cs->charset_ops->decode_char(cs, &code, p, stop);
      // 101 is 'e', the highest code a decimal number with an exponent needs, so "1.5e3" is copied
      // whole.
      if (used <= 0 || code < 1 || code > 101) break;
      text[length++] = static_cast<char>(code);
      p += used;
    }
    text[length] = '\0';
  }

  // The wide position of a narrow one.
  size_t scaled(const CHARSET_INFO* cs, const char* narrow_end) const {
    // Works because the characters copied, all at or below U+0065, take one smallest unit each:
    // narrow offset 3 is byte 6 in utf16 and byte 12 in utf32.
    return static_cast<size_t>(narrow_end - text) * cs->min_char_bytes;
  }
};

// A character reader for the decimal parser: decoded characters of the 2-byte forms, or utf32
// units that count as characters only when their three high bytes are 0.
struct Mb2_characters {
  const CHARSET_INFO* cs;
  static constexpr size_t kUnit = 2;
  // Bytes used (> 0), or 0 when the character does not decode.
  int next(const uint8_t* p, const uint8_t* end, uint64_t* code) const {
    // A character cut off by the end and an undecodable one both come out as 0, which
    // parse_longlong10 turns into a failure.
    const int used = cs->charset_ops->decode_char(cs, code, p, end);
    return used > 0 ? used : 0;
  }
};

struct Utf32_characters {
  static constexpr size_t kUnit = 4;
  // Always a whole unit; one with a high byte set stands for no character of the number.
  int next(const uint8_t* p, const uint8_t*, uint64_t* code) const {
    // Reads 4 bytes without looking at the end, so the caller must pass a stop that lies on a
    // whole unit.
    const uint32_t unit = quarn::charset::wide::unit32(p);
    *code = unit <= 0xFF ? unit : 0x110000;
    return 4;
  }
};

// qn_strtoll10 over a narrow copy of the spaces, sign and digits: leading spaces and zeros are
// passed over in the wide text, and at most kDigits digits are copied, which is more than the
// parser reads.
template <typename Characters>
long long parse_longlong10(const Characters& chars, const char* text, const char** end,
                           int* error) {
  constexpr size_t kDigits = 40;
  const uint8_t* const start = as_bytes(text);
  // *end is input as well as output: on entry it must point to the end of the text.
  const auto length = static_cast<size_t>(as_bytes(*end) - start);
  // Trailing bytes that fill no unit are ignored: 7 bytes of a 2-byte form count as 6.
  const uint8_t* const stop = start + length / Characters::kUnit * Characters::kUnit;
  // A sign, one zero and 40 digits make 42 characters at most, within the 44 slots.
  char narrow[kDigits + 4];
  const uint8_t* after[kDigits + 4];  // the wide position after each narrow character
  size_t count = 0;
  const uint8_t* p = start;
  uint64_t code = 0;
  int used = 0;
  const auto fail = [&]() -> long long {
    *error = EDOM;
    *end = text;
    return 0;
  };
  // Passes over the character just decoded and records the position behind it. used must still
  // belong to that character.
  const auto take = [&](char c) {
    p += used;
    if (count < kDigits + 3) {
      narrow[count] = c;
      after[count++] = p;
    }
  };
  // Spaces and tabs.
  while (p < stop && (used = chars.next(p, stop, &code)) > 0 && (code == ' ' || code == '\t')) {
    p += used;
  }
  if (p < stop && used == 0) return fail();
  // One sign at most is taken here, unlike in read_integer.
  if (p < stop && (code == '-' || code == '+')) {
    take(static_cast<char>(code));
    if (p < stop && (used = chars.next(p, stop, &code)) == 0) return fail();
  }
  // Leading zeros become one.
  bool zeros = false;
  // Without this a long run of zeros would use up the kDigits places and push out the digits that
  // matter.
  while (p < stop && code == '0') {
    zeros = true;
    p += used;
    if (p < stop && (used = chars.next(p, stop, &code)) == 0) return fail();
  }
  if (zeros) {
    // Stored directly, since p is already past the zeros and take() would advance it again. The
    // position saved is the one behind the last zero.
    narrow[count] = '0';
    after[count++] = p;
  }
  for (size_t digits = 0; p < stop && code >= '0' && code <= '9'; ++digits) {
    if (digits < kDigits) {
      take(static_cast<char>(code));
    } else {
      // Digits beyond kDigits are dropped but still decoded, so an undecodable character behind
      // them still gives EDOM.
      p += used;
    }
    if (p < stop && (used = chars.next(p, stop, &code)) == 0) return fail();
  }
  // The copy has no closing zero; the parser learns its end from narrow_end, which then returns
  // where it stopped.
  const char* narrow_end = narrow + count;
  const long long result = qn_strtoll10(narrow, &narrow_end, error);
  // For "  -0012" in utf16 the copy is "-012" and after holds the offsets 6, 10, 12 and 14, so
  // four characters consumed put *end at byte 14.
  const size_t consumed = static_cast<size_t>(narrow_end - narrow);
  // Nothing consumed is no number, whose end is the text's start.
  *end = at(text, consumed == 0 ? start : after[consumed - 1]);
  return result;
}

}  // namespace

long qn_parse_long_wide(const CHARSET_INFO* cs, const char* text, size_t length, int base,
                        const char** end, int* error) {
  Integer n;
  if (!read_integer(cs, text, length, base, 0xFFFFFFFFu, &n, end, error)) return 0;
  // The negative side reaches one further: -2147483648 is accepted, while 2147483648 gives ERANGE
  // and 2147483647.
  if (n.overflow || (n.negative && n.value > 0x80000000u) ||
      (!n.negative && n.value > 0x7FFFFFFFu)) {
    *error = ERANGE;
    return n.negative ? -2147483648L : 2147483647L;
  }
  const auto value = static_cast<long>(n.value);
  return n.negative ? -value : value;
}

unsigned long qn_parse_ulong_wide(const CHARSET_INFO* cs, const char* text, size_t length, int base,
                                  const char** end, int* error) {
  Integer n;
  if (!read_integer(cs, text, length, base, 0xFFFFFFFFu, &n, end, error)) return 0;
  if (n.overflow) {
    *error = ERANGE;
    return 0xFFFFFFFFu;
  }
  return n.negative ? 0 - n.value : n.value;
}

long long qn_parse_longlong_wide(const CHARSET_INFO* cs, const char* text, size_t length, int base,
                                 const char** end, int* error) {
  Integer n;
  if (!read_integer(cs, text, length, base, UINT64_MAX, &n, end, error)) return 0;
  constexpr uint64_t kMinMagnitude = uint64_t{1} << 63;
  if (n.overflow || (n.negative && n.value > kMinMagnitude) ||
      (!n.negative && n.value > kMinMagnitude - 1)) {
    *error = ERANGE;
    return n.negative ? LLONG_MIN : LLONG_MAX;
  }
  // Negating as unsigned keeps the lowest value in reach: for a magnitude of 2^63 the signed
  // negation would overflow.
  return static_cast<long long>(n.negative ? 0 - n.value : n.value);
}

unsigned long long qn_parse_ulonglong_wide(const CHARSET_INFO* cs, const char* text, size_t length,
                                           int base, const char** end, int* error) {
  Integer n;
  if (!read_integer(cs, text, length, base, UINT64_MAX, &n, end, error)) return 0;
  if (n.overflow) {
    *error = ERANGE;
    return UINT64_MAX;
  }
  // A minus sign wraps instead of failing: "-1" gives 18446744073709551615 with no error.
  return n.negative ? 0 - n.value : n.value;
}

double qn_parse_double_wide(const CHARSET_INFO* cs, char* text, size_t length, char** end,
                            int* error) {
  const Narrow_copy narrow(cs, text, length);
  // Set to the end of the copy on entry and moved by qn_strtod to where the number stops. After
  // "1.5e3" in utf16, narrow offset 5 becomes byte 10 of text.
  const char* narrow_end = narrow.text + narrow.length;
  const double value = qn_strtod(narrow.text, &narrow_end, error);
  *end = text + narrow.scaled(cs, narrow_end);
  return value;
}

unsigned long long qn_parse_ulonglong10_rounded_wide(const CHARSET_INFO* cs, const char* text,
                                                     size_t length, int unsigned_flag,
                                                     const char** end, int* error) {
  const Narrow_copy narrow(cs, text, length);
  const char* narrow_end = nullptr;
  // The copy holds only codes up to 101, which are the same single bytes in latin1, so the 8-bit
  // parser can read it.
  const unsigned long long value = qn_parse_ulonglong10_rounded_8bit(
      &qn_charset_latin1, narrow.text, narrow.length, unsigned_flag, &narrow_end, error);
  *end = text + narrow.scaled(cs, narrow_end);
  return value;
}

long long qn_parse_longlong10_mb2(const CHARSET_INFO* cs, const char* text, const char** end,
                                  int* error) {
  return parse_longlong10(Mb2_characters{cs}, text, end, error);
}

// The reader never answers 0, so this form has no decoding failure: a unit such as U+0130 after
// "12" simply ends the number at byte 8.
long long qn_parse_longlong10_utf32(const CHARSET_INFO*, const char* text, const char** end,
                                    int* error) {
  return parse_longlong10(Utf32_characters{}, text, end, error);
}
