// The character-set operations of utf16, utf16le, utf32 and ucs2: codecs, lengths, case, fill
// and scan, and their operation tables.
#include <algorithm>
#include <cstring>

#include "catalogue/char_length.h"
#include "catalogue/charset_ops_tables.h"
#include "multibyte/mb_ops.h"
#include "unicode/case_lookup.h"
#include "unicode/wide_codec.h"
#include "unicode/wide_ops.h"

namespace {

using quarn::charset::case_entry;
using quarn::charset::wide::Form;

const uint8_t* as_bytes(const char* p) { return reinterpret_cast<const uint8_t*>(p); }
uint8_t* as_bytes(char* p) { return reinterpret_cast<uint8_t*>(p); }

// Widens the codec's 32-bit value to the table's 64-bit slot. *code is written only when a
// character was read, so a caller's value survives a 0 or negative result, which is passed on
// unchanged.
template <Form form>
int decode_slot(uint64_t* code, const uint8_t* p, const uint8_t* end) {
  uint32_t value = 0;
  const int length = quarn::charset::wide::decode<form>(&value, p, end);
  if (length > 0) *code = value;
  return length;
}

// Going through the record's table lets one loop serve both utf16 byte orders: the record decides
// which decoder runs.
int decode_with(const CHARSET_INFO* cs, uint64_t* code, const uint8_t* p, const uint8_t* end) {
  return cs->charset_ops->decode_char(cs, code, p, end);
}

// A code point without an entry in the case pages maps to itself, so callers need no test of their
// own.
uint64_t mapped(const QN_CASE_PAGES& pages, uint64_t code, bool upper) {
  const QN_CASE_ENTRY* entry = case_entry(pages, code);
  if (entry == nullptr) return code;
  return upper ? entry->upper : entry->lower;
}

// Converts in place and returns srclen, even when it stops early: from the first character that
// does not decode, or whose mapping has another encoded size, the text stays as it was.
size_t case_utf16(const CHARSET_INFO* cs, char* src, size_t srclen, bool upper) {
  uint8_t* p = as_bytes(src);
  uint8_t* const end = p + srclen;
  while (p < end) {
    uint64_t code = 0;
    const int length = decode_with(cs, &code, p, end);
    if (length <= 0) break;
    // The mapping is encoded here first, so the text is untouched until its size is known. Four
    // bytes hold the longest utf16 character, a surrogate pair.
    uint8_t encoded[4];
    const int written = cs->charset_ops->encode_char(
        cs, mapped(*cs->unicode_case_info, code, upper), encoded, encoded + sizeof encoded);
    // A 2-byte character mapped to a 4-byte one would overwrite its neighbour, and the reverse
    // would leave a gap. This also catches a mapping that cannot be encoded, since written is then
    // 0 or negative.
    if (written != length) break;
    std::memcpy(p, encoded, static_cast<size_t>(length));
    p += length;
  }
  return srclen;
}

// Every mapping fits its 4-byte unit, so nothing moves. Units are not tested for validity, and 1
// to 3 bytes after the last whole unit are left alone.
size_t case_utf32(const CHARSET_INFO* cs, char* src, size_t srclen, bool upper) {
  uint8_t* p = as_bytes(src);
  for (size_t units = srclen / 4; units > 0; --units, p += 4) {
    const uint32_t code = quarn::charset::wide::unit32(p);
    quarn::charset::wide::put_unit32(
        p, static_cast<uint32_t>(mapped(*cs->unicode_case_info, code, upper)));
  }
  return srclen;
}

size_t case_ucs2(const CHARSET_INFO* cs, char* src, size_t srclen, bool upper) {
  uint8_t* p = as_bytes(src);
  for (size_t units = srclen / 2; units > 0; --units, p += 2) {
    const uint64_t code = mapped(*cs->unicode_case_info, p[0] << 8 | p[1], upper);
    // A mapping beyond the 16-bit range has no ucs2 unit. Conversion ends there, with the earlier
    // units already changed.
    if (code > 0xFFFF) break;
    quarn::charset::wide::put_unit16<Form::ucs2>(p, static_cast<uint32_t>(code));
  }
  return srclen;
}

// The length less trailing copies of a unit of size bytes.
size_t without_trailing(const char* text, size_t length, const char* unit, size_t size) {
  // The length test comes first so that the comparison never starts before text. Units are counted
  // back from the end: 00 41 00 20 00 20 shrinks from 6 bytes to 4 to 2, while 00 41 00 20 00 ends
  // in 20 00 and keeps all 5.
  while (length >= size && std::memcmp(text + length - size, unit, size) == 0) {
    length -= size;
  }
  return length;
}

// The result is in bytes, not characters: two utf16 spaces give 4.
size_t leading_spaces(const CHARSET_INFO* cs, const char* begin, const char* end) {
  const uint8_t* p = as_bytes(begin);
  const uint8_t* const stop = as_bytes(end);
  // No separate end test is needed, because the decoder returns a negative value once no bytes are
  // left.
  for (;;) {
    uint64_t code = 0;
    const int length = decode_with(cs, &code, p, stop);
    if (length <= 0 || code != ' ') break;
    p += length;
  }
  return static_cast<size_t>(p - as_bytes(begin));
}

// The entries common to all four tables. Each function below takes a copy and adds the entries
// that depend on unit size or byte order, so a change here reaches every table in this document.
constexpr QN_CHARSET_OPS wide_charset_ops() {
  QN_CHARSET_OPS ops{};
  ops.display_cells = &qn_display_cells_mb;
  ops.char_type = &qn_char_type_mb;
  ops.upcase_cstr = &qn_upcase_cstr_none;
  ops.downcase_cstr = &qn_downcase_cstr_none;
  ops.long_to_decimal = &qn_long_to_decimal_wide;
  ops.longlong_to_decimal = &qn_longlong_to_decimal_wide;
  ops.parse_long = &qn_parse_long_wide;
  ops.parse_ulong = &qn_parse_ulong_wide;
  ops.parse_longlong = &qn_parse_longlong_wide;
  ops.parse_ulonglong = &qn_parse_ulonglong_wide;
  ops.parse_double = &qn_parse_double_wide;
  ops.parse_ulonglong10_rounded = &qn_parse_ulonglong10_rounded_wide;
  return ops;
}

// Only entries that handle raw bytes differ by byte order. Counting, well-formedness, case and
// fill call back through the table they were reached by, so a single function does for both
// orders.
constexpr QN_CHARSET_OPS utf16_charset_ops(bool little_endian) {
  QN_CHARSET_OPS ops = wide_charset_ops();
  ops.is_mb_char = little_endian ? &qn_is_mb_char_utf16le : &qn_is_mb_char_utf16;
  ops.mbcharlen = &qn_mbcharlen_utf16;
  ops.char_count = &qn_char_count_utf16;
  ops.char_offset = &qn_char_offset_utf16;
  ops.well_formed_length = &qn_well_formed_length_utf16;
  // Trailing spaces are matched as raw bytes, 20 00 or 00 20, hence one function for each order.
  ops.length_without_trailing_spaces = little_endian ? &qn_length_without_trailing_spaces_utf16le
                                                     : &qn_length_without_trailing_spaces_mb2;
  ops.decode_char = little_endian ? &qn_decode_char_utf16le : &qn_decode_char_utf16;
  ops.encode_char = little_endian ? &qn_encode_char_utf16le : &qn_encode_char_utf16;
  ops.upcase = &qn_upcase_utf16;
  ops.downcase = &qn_downcase_utf16;
  ops.format = little_endian ? &qn_format_utf16le : &qn_format_mb2;
  ops.fill = &qn_fill_utf16;
  ops.parse_longlong10 = &qn_parse_longlong10_mb2;
  // The scan decodes through the table, so it too follows the byte order.
  ops.scan = &qn_scan_mb2;
  return ops;
}

constexpr QN_CHARSET_OPS utf32_charset_ops() {
  QN_CHARSET_OPS ops = wide_charset_ops();
  ops.is_mb_char = &qn_is_mb_char_utf32;
  ops.mbcharlen = &qn_mbcharlen_utf32;
  ops.char_count = &qn_char_count_utf32;
  ops.char_offset = &qn_char_offset_utf32;
  ops.well_formed_length = &qn_well_formed_length_utf32;
  ops.length_without_trailing_spaces = &qn_length_without_trailing_spaces_utf32;
  ops.decode_char = &qn_decode_char_utf32;
  ops.encode_char = &qn_encode_char_utf32;
  ops.upcase = &qn_upcase_utf32;
  ops.downcase = &qn_downcase_utf32;
  ops.format = &qn_format_utf32;
  ops.fill = &qn_fill_utf32;
  ops.parse_longlong10 = &qn_parse_longlong10_utf32;
  ops.scan = &qn_scan_utf32;
  return ops;
}

// Units are big-endian pairs as in utf16, so the functions ending in mb2 are shared with it. Those
// that must know about surrogates are not.
constexpr QN_CHARSET_OPS ucs2_charset_ops() {
  QN_CHARSET_OPS ops = wide_charset_ops();
  ops.is_mb_char = &qn_is_mb_char_ucs2;
  ops.mbcharlen = &qn_mbcharlen_ucs2;
  ops.char_count = &qn_char_count_ucs2;
  ops.char_offset = &qn_char_offset_ucs2;
  ops.well_formed_length = &qn_well_formed_length_ucs2;
  ops.length_without_trailing_spaces = &qn_length_without_trailing_spaces_mb2;
  ops.decode_char = &qn_decode_char_ucs2;
  ops.encode_char = &qn_encode_char_ucs2;
  ops.upcase = &qn_upcase_ucs2;
  ops.downcase = &qn_downcase_ucs2;
  ops.format = &qn_format_mb2;
  ops.fill = &qn_fill_ucs2;
  ops.parse_longlong10 = &qn_parse_longlong10_mb2;
  ops.scan = &qn_scan_mb2;
  return ops;
}

}  // namespace

// Uses 2 bytes, or 4 for a surrogate pair: D8 3D DE 00 gives (0x3D << 10 | 0x200) + 0x10000 =
// 0x1F600. A lone low surrogate gives 0, and a high one with fewer than 4 bytes left gives -104.
int qn_decode_char_utf16(const CHARSET_INFO*, uint64_t* code, const uint8_t* p,
                         const uint8_t* end) {
  return decode_slot<Form::utf16>(code, p, end);
}

int qn_decode_char_utf16le(const CHARSET_INFO*, uint64_t* code, const uint8_t* p,
                           const uint8_t* end) {
  return decode_slot<Form::utf16le>(code, p, end);
}

// Uses 4 bytes. Surrogates and values above 0x10FFFF give 0, unlike in case_utf32, which takes
// units as they come.
int qn_decode_char_utf32(const CHARSET_INFO*, uint64_t* code, const uint8_t* p,
                         const uint8_t* end) {
  return decode_slot<Form::utf32>(code, p, end);
}

// Every whole unit decodes, surrogates included, so the only failures are no bytes (-101) and a
// single byte (-102).
int qn_decode_char_ucs2(const CHARSET_INFO*, uint64_t* code, const uint8_t* p, const uint8_t* end) {
  return decode_slot<Form::ucs2>(code, p, end);
}

// The reverse of the decoder: 0x1F600 less 0x10000 is 0xF600, which splits into D83D and DE00. A
// surrogate code point or one above 0x10FFFF gives 0.
int qn_encode_char_utf16(const CHARSET_INFO*, uint64_t code, uint8_t* p, uint8_t* end) {
  return quarn::charset::wide::encode<Form::utf16>(code, p, end);
}

int qn_encode_char_utf16le(const CHARSET_INFO*, uint64_t code, uint8_t* p, uint8_t* end) {
  return quarn::charset::wide::encode<Form::utf16le>(code, p, end);
}

int qn_encode_char_utf32(const CHARSET_INFO*, uint64_t code, uint8_t* p, uint8_t* end) {
  return quarn::charset::wide::encode<Form::utf32>(code, p, end);
}

// Code points above 0xFFFF give 0 however much room there is, while a surrogate value is written
// like any other unit.
int qn_encode_char_ucs2(const CHARSET_INFO*, uint64_t code, uint8_t* p, uint8_t* end) {
  return quarn::charset::wide::encode<Form::ucs2>(code, p, end);
}

// Counting ends at the first sequence that does not decode, and what follows is ignored: 00 41 D8
// 00 00 42 counts 1, as D800 has no low surrogate after it.
size_t qn_char_count_utf16(const CHARSET_INFO* cs, const char* begin, const char* end) {
  const uint8_t* p = as_bytes(begin);
  size_t count = 0;
  for (;; ++count) {
    uint64_t code = 0;
    const int length = decode_with(cs, &code, p, as_bytes(end));
    if (length <= 0) return count;
    p += length;
  }
}

// Division alone, with no look at the contents: 7 bytes count as 1 character.
size_t qn_char_count_utf32(const CHARSET_INFO*, const char* begin, const char* end) {
  return static_cast<size_t>(end - begin) / 4;
}

size_t qn_char_count_ucs2(const CHARSET_INFO*, const char* begin, const char* end) {
  return static_cast<size_t>(end - begin) / 2;
}

// Walks n characters and returns their bytes. If is_mb_char gives 0 before that, the result is the
// text's length plus 2, past any offset inside the text, so a caller can tell that n was not
// reached.
size_t qn_char_offset_utf16(const CHARSET_INFO* cs, const char* begin, const char* end, size_t n) {
  const char* p = begin;
  for (; n > 0; --n) {
    const unsigned length = cs->charset_ops->is_mb_char(cs, p, end);
    if (length == 0) return static_cast<size_t>(end - begin) + 2;
    p += length;
  }
  return static_cast<size_t>(p - begin);
}

// n is compared with the whole units first, so that no n wraps to an offset inside the text.
size_t qn_char_offset_utf32(const CHARSET_INFO*, const char* begin, const char* end, size_t n) {
  const auto length = static_cast<size_t>(end - begin);
  // With 8 bytes, n = 2 gives 8 and n = 3 gives 12, which lies beyond the end.
  return n > length / 4 ? length + 4 : n * 4;
}

// The same rule with 2-byte units: with 5 bytes, n = 2 gives 4 and n = 3 gives 7.
size_t qn_char_offset_ucs2(const CHARSET_INFO*, const char* begin, const char* end, size_t n) {
  const auto length = static_cast<size_t>(end - begin);
  return n > length / 2 ? length + 2 : n * 2;
}

// Returns the bytes of at most n leading characters. *error becomes 1 only if a bad sequence is
// met before n characters are read; reaching the end of the text early is no error.
size_t qn_well_formed_length_utf16(const CHARSET_INFO* cs, const char* begin, const char* end,
                                   size_t n, int* error) {
  const char* p = begin;
  *error = 0;
  for (; n > 0 && p < end; --n) {
    const unsigned length = cs->charset_ops->is_mb_char(cs, p, end);
    if (length == 0) {
      *error = 1;
      break;
    }
    p += length;
  }
  return static_cast<size_t>(p - begin);
}

size_t qn_well_formed_length_utf32(const CHARSET_INFO*, const char* begin, const char* end,
                                   size_t n, int* error) {
  const auto length = static_cast<size_t>(end - begin);
  *error = 0;
  // A length that is not a multiple of 4 rejects the whole text, even if its first units are
  // valid.
  if (length % 4 != 0) {
    *error = 1;
    return 0;
  }
  const uint8_t* p = as_bytes(begin);
  const uint8_t* const stop = as_bytes(end);
  for (; n > 0 && p < stop; --n, p += 4) {
    // The same range the utf32 decoder accepts, tested by bytes: the first two bound the value by
    // 0x10FFFF, so 00 11 00 00 fails, and the last part excludes D800 to DFFF.
    if (p[0] != 0 || p[1] > 0x10 || (p[1] == 0 && p[2] >= 0xD8 && p[2] <= 0xDF)) {
      *error = 1;
      break;
    }
  }
  return static_cast<size_t>(p - as_bytes(begin));
}

// Any unit value passes. With 5 bytes, n = 2 gives 4 without an error, and n = 3 gives 4 with
// *error set to 1.
size_t qn_well_formed_length_ucs2(const CHARSET_INFO*, const char* begin, const char* end, size_t n,
                                  int* error) {
  const auto length = static_cast<size_t>(end - begin);
  const size_t units = length / 2;
  // An odd last byte is a cut unit: stopping at it before n characters is an error.
  *error = n > units && length % 2 != 0 ? 1 : 0;
  return std::min(n, units) * 2;
}

// The pattern begins with a zero byte, so its size is passed explicitly rather than taken from the
// string.
size_t qn_length_without_trailing_spaces_mb2(const CHARSET_INFO*, const char* text, size_t length) {
  return without_trailing(text, length, "\0 ", 2);
}

size_t qn_length_without_trailing_spaces_utf16le(const CHARSET_INFO*, const char* text,
                                                 size_t length) {
  return without_trailing(text, length, " \0", 2);
}

size_t qn_length_without_trailing_spaces_utf32(const CHARSET_INFO*, const char* text,
                                               size_t length) {
  return without_trailing(text, length, "\0\0\0 ", 4);
}

// Does nothing and reports 0. A wide ASCII character contains a zero byte, so a zero byte cannot
// mark the end of such text.
size_t qn_upcase_cstr_none(const CHARSET_INFO*, char*) { return 0; }
size_t qn_downcase_cstr_none(const CHARSET_INFO*, char*) { return 0; }

// The destination arguments are unused: the result stands in src, here and in the five functions
// that follow.
size_t qn_upcase_utf16(const CHARSET_INFO* cs, char* src, size_t srclen, char*, size_t) {
  return case_utf16(cs, src, srclen, true);
}

size_t qn_downcase_utf16(const CHARSET_INFO* cs, char* src, size_t srclen, char*, size_t) {
  return case_utf16(cs, src, srclen, false);
}

size_t qn_upcase_utf32(const CHARSET_INFO* cs, char* src, size_t srclen, char*, size_t) {
  return case_utf32(cs, src, srclen, true);
}

size_t qn_downcase_utf32(const CHARSET_INFO* cs, char* src, size_t srclen, char*, size_t) {
  return case_utf32(cs, src, srclen, false);
}

size_t qn_upcase_ucs2(const CHARSET_INFO* cs, char* src, size_t srclen, char*, size_t) {
  return case_ucs2(cs, src, srclen, true);
}

size_t qn_downcase_ucs2(const CHARSET_INFO* cs, char* src, size_t srclen, char*, size_t) {
  return case_ucs2(cs, src, srclen, false);
}

// The character is encoded once and repeated. For a space in utf16, 5 bytes become 00 20 00 20 00.
// A code that cannot be encoded, such as a negative one, which turns into a huge unsigned value,
// fills the buffer with zeros.
void qn_fill_utf16(const CHARSET_INFO* cs, char* dst, size_t length, int code) {
  uint8_t encoded[4];
  const int size = cs->charset_ops->encode_char(cs, static_cast<uint64_t>(code), encoded,
                                                encoded + sizeof encoded);
  uint8_t* p = as_bytes(dst);
  uint8_t* const end = p + length;
  if (size > 0) {
    // The remaining room is compared with size, so a 4-byte character is never cut at the end of
    // the buffer.
    for (; end - p >= size; p += size) std::memcpy(p, encoded, static_cast<size_t>(size));
  }
  std::memset(p, 0, static_cast<size_t>(end - p));
}

// The utf16 rule serves: whole encoded characters, zeros where no whole one fits.
void qn_fill_utf32(const CHARSET_INFO* cs, char* dst, size_t length, int code) {
  qn_fill_utf16(cs, dst, length, code);
}

// Keeps the low 16 bits of code instead of rejecting larger values. Unlike the utf16 fill, it
// leaves an odd last byte unwritten.
void qn_fill_ucs2(const CHARSET_INFO*, char* dst, size_t length, int code) {
  uint8_t* p = as_bytes(dst);
  for (size_t units = length / 2; units > 0; --units, p += 2) {
    quarn::charset::wide::put_unit16<Form::ucs2>(p, static_cast<uint32_t>(code) & 0xFFFF);
  }
}

// Only kind 2 asks for leading spaces; the answer for any other kind is 0.
size_t qn_scan_mb2(const CHARSET_INFO* cs, const char* begin, const char* end, int kind) {
  return kind == 2 ? leading_spaces(cs, begin, end) : 0;
}

// Compares raw bytes instead of decoding, and stops when fewer than 4 remain.
size_t qn_scan_utf32(const CHARSET_INFO*, const char* begin, const char* end, int kind) {
  if (kind != 2) return 0;
  const char* p = begin;
  while (end - p >= 4 && std::memcmp(p, "\0\0\0 ", 4) == 0) p += 4;
  return static_cast<size_t>(p - begin);
}

// constinit has these tables built at compile time, so they are complete before any dynamic
// initialiser can use them. The argument picks the byte order.
constinit const QN_CHARSET_OPS qn_charset_ops_utf16 = utf16_charset_ops(false);
constinit const QN_CHARSET_OPS qn_charset_ops_utf16le = utf16_charset_ops(true);
constinit const QN_CHARSET_OPS qn_charset_ops_utf32 = utf32_charset_ops();
constinit const QN_CHARSET_OPS qn_charset_ops_ucs2 = ucs2_charset_ops();
