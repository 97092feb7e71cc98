// The charset operations of gb18030 and its two tables (the second for
// gb18030_unicode_520_ci, which maps case through code points).
#include "catalogue/char_length.h"
#include "catalogue/charset_ops_tables.h"
#include "cjk/cjk_codec.h"
#include "cjk/gb18030_ops.h"

namespace {

using quarn::charset::as_chars;
using quarn::charset::Gb18030Code;

constexpr bool in(unsigned b, unsigned lo, unsigned hi) { return b >= lo && b <= hi; }
// This range serves twice: for the first byte of a multibyte code and for the third byte of a
// four-byte one. 0x80 and 0xFF lie outside it and start no character.
bool is_lead(uint8_t b) { return in(b, 0x81, 0xFE); }
// 0x7F is left out of the trail range, and so are the digits 0x30 to 0x39. The second byte alone
// therefore tells a two-byte code from a four-byte one.
bool is_two_byte_trail(uint8_t b) { return in(b, 0x40, 0x7E) || in(b, 0x80, 0xFE); }
bool is_digit(uint8_t b) { return in(b, 0x30, 0x39); }

// Recovers the length from the packed value. This works because a lead of at least 0x81 leaves no
// overlap: 0x41 has length 1, 0xA3C1 length 2 and 0x81308130 length 4.
Gb18030Code code_of_bytes(uint32_t bytes) {
  if (bytes < 0x80) return {1, bytes};
  return {bytes <= 0xFFFF ? 2u : 4u, bytes};
}

// Writes a code high byte first; false when dst has no room for it.
bool put_code(Gb18030Code code, uint8_t*& out, const uint8_t* out_end) {
  // The room is tested before the first write, so a failed call leaves out where it was and no
  // part of a code in dst.
  if (static_cast<size_t>(out_end - out) < code.length) return false;
  for (unsigned i = code.length; i != 0; --i) {
    *out++ = static_cast<uint8_t>(code.bytes >> (8 * (i - 1)));
  }
  return true;
}

enum class Case { upper, lower };

// Maps case on the gb18030 codes themselves, without decoding. A mapped code can be longer than
// its source, so out may overtake p and the two buffers must not overlap.
size_t case_by_native_code(const CHARSET_INFO* cs, const char* src, size_t srclen, char* dst,
                           size_t dstlen, Case to) {
  const uint8_t* const map = to == Case::upper ? cs->upper_map : cs->lower_map;
  const auto* p = reinterpret_cast<const uint8_t*>(src);
  const uint8_t* const end = p + srclen;
  auto* out = reinterpret_cast<uint8_t*>(dst);
  const uint8_t* const out_end = out + dstlen;
  while (p < end) {
    const unsigned length = qn_is_mb_char_gb18030(cs, as_chars(p), as_chars(end));
    // Length 0 covers ASCII as well as a byte that starts no complete multibyte character. Both go
    // through the byte map one at a time, so malformed input does not stop this loop.
    if (length == 0) {
      if (out == out_end) break;
      *out++ = map[*p++];
      continue;
    }
    // 0 means that there is no case mapping, and the character is then copied under its own code.
    // Otherwise the length comes from the mapped value and may differ from the source length.
    const uint32_t mapped = qn_gb18030_case_code(cs, p, length, to == Case::upper);
    const Gb18030Code code = mapped != 0 ? code_of_bytes(mapped)
                                         : Gb18030Code{length, quarn::charset::code_of(p, length)};
    if (!put_code(code, out, out_end)) break;
    p += length;
  }
  return static_cast<size_t>(out - reinterpret_cast<uint8_t*>(dst));
}

// Decodes, maps and encodes again, which lets the Unicode case pages of the record apply. Unlike
// the native-code variant, it stops at bytes it cannot decode.
size_t case_by_code_point(const CHARSET_INFO* cs, const char* src, size_t srclen, char* dst,
                          size_t dstlen, Case to) {
  const QN_CASE_PAGES* const pages = cs->unicode_case_info;
  const auto* p = reinterpret_cast<const uint8_t*>(src);
  const uint8_t* const end = p + srclen;
  auto* out = reinterpret_cast<uint8_t*>(dst);
  uint8_t* const out_end = out + dstlen;
  while (p < end) {
    uint64_t code_point = 0;
    const int used = qn_decode_char_gb18030(cs, &code_point, p, end);
    // The decoder gives this result after it has checked all four bytes, so reading and skipping
    // four bytes stays within the source.
    if (used == QN_CS_UNMAPPED(4)) {
      // A code without a character has no case: it stays as it is.
      if (!put_code({4, quarn::charset::code_of(p, 4)}, out, out_end)) break;
      p += 4;
      continue;
    }
    if (used <= 0) break;
    // The bound must be tested before the page lookup, as pages is indexed by the code point
    // without its low byte. U+0436 uses page 4, entry 0x36; a null page leaves its 256 code points
    // unchanged.
    if (pages != nullptr && code_point <= pages->largest) {
      if (const QN_CASE_ENTRY* page = pages->pages[code_point >> 8]; page != nullptr) {
        const QN_CASE_ENTRY& entry = page[code_point & 0xFF];
        code_point = to == Case::upper ? entry.upper : entry.lower;
      }
    }
    const int written = qn_encode_char_gb18030(cs, code_point, out, out_end);
    // p has not moved yet, so a character that finds no room is left out whole and the output ends
    // on a character boundary.
    if (written <= 0) break;
    out += written;
    p += used;
  }
  return static_cast<size_t>(out - reinterpret_cast<uint8_t*>(dst));
}

}  // namespace

size_t qn_well_formed_length_gb18030(const CHARSET_INFO* cs, const char* begin, const char* end,
                                     size_t n, int* error) {
  return quarn::charset::well_formed_by_byte_rules(cs, &qn_is_mb_char_gb18030, nullptr, begin, end,
                                                   n, error);
}

int qn_decode_char_gb18030(const CHARSET_INFO*, uint64_t* code, const uint8_t* p,
                           const uint8_t* end) {
  if (p >= end) return QN_CS_NO_BYTES_LEFT;
  if (p[0] < 0x80) {
    *code = p[0];
    return 1;
  }
  if (!is_lead(p[0])) return QN_CS_ILLEGAL_SEQUENCE;
  const ptrdiff_t left = end - p;
  if (left < 2) return QN_CS_TOO_SMALL(2);
  if (is_two_byte_trail(p[1])) {
    const uint16_t point = quarn::charset::cjk_decode(qn_gb18030_decode_2, p[0], p[1]);
    if (point == 0) return QN_CS_ILLEGAL_SEQUENCE;
    *code = point;
    return 2;
  }
  if (!is_digit(p[1])) return QN_CS_ILLEGAL_SEQUENCE;
  // The bytes that are there must fit, so that a cut code never swallows what follows.
  if (left >= 3 && !is_lead(p[2])) return QN_CS_ILLEGAL_SEQUENCE;
  // Reached when the bytes present are valid but too few: 81 30 and 81 30 81 both give -104, while
  // 81 30 41 was already refused for its third byte.
  if (left < 4) return QN_CS_TOO_SMALL(4);
  if (!is_digit(p[3])) return QN_CS_ILLEGAL_SEQUENCE;
  const uint32_t point = quarn::charset::gb18030_four_byte_code_point(
      quarn::charset::gb18030_linear_index(p[0], p[1], p[2], p[3]));
  *code = point;
  // An unassigned four-byte code stores 0 in *code and returns -4. Callers can thus tell it from a
  // malformed sequence, which returns 0, and step over it.
  return point != 0 ? 4 : QN_CS_UNMAPPED(4);
}

// A full buffer is reported before the code point is looked at, so even a surrogate gives -101
// when p is at end.
int qn_encode_char_gb18030(const CHARSET_INFO*, uint64_t code_point, uint8_t* p, uint8_t* end) {
  if (p >= end) return QN_CS_NO_BYTES_LEFT;
  const Gb18030Code code = quarn::charset::gb18030_encode(code_point);
  if (code.length == 0) return QN_CS_ILLEGAL_SEQUENCE;
  if (end - p < static_cast<ptrdiff_t>(code.length))
    return QN_CS_TOO_SMALL(static_cast<int>(code.length));
  // The room was checked just above, so the result of put_code can be ignored. It moves the local
  // p, which the caller does not see.
  put_code(code, p, end);
  return static_cast<int>(code.length);
}

uint32_t qn_gb18030_case_code(const CHARSET_INFO*, const uint8_t* p, unsigned length, bool upper) {
  const QN_CASE_ENTRY* entry = quarn::charset::gb18030_case_entry(p, length);
  if (entry == nullptr) return 0;
  return quarn::charset::gb18030_case_value_code(upper ? entry->upper : entry->lower).bytes;
}

size_t qn_upcase_gb18030(const CHARSET_INFO* cs, char* src, size_t srclen, char* dst,
                         size_t dstlen) {
  return case_by_native_code(cs, src, srclen, dst, dstlen, Case::upper);
}

size_t qn_downcase_gb18030(const CHARSET_INFO* cs, char* src, size_t srclen, char* dst,
                           size_t dstlen) {
  return case_by_native_code(cs, src, srclen, dst, dstlen, Case::lower);
}

size_t qn_upcase_gb18030_unicode(const CHARSET_INFO* cs, char* src, size_t srclen, char* dst,
                                 size_t dstlen) {
  return case_by_code_point(cs, src, srclen, dst, dstlen, Case::upper);
}

size_t qn_downcase_gb18030_unicode(const CHARSET_INFO* cs, char* src, size_t srclen, char* dst,
                                   size_t dstlen) {
  return case_by_code_point(cs, src, srclen, dst, dstlen, Case::lower);
}

constinit const QN_CHARSET_OPS qn_charset_ops_gb18030 = quarn::charset::cjk_charset_ops({
    &qn_is_mb_char_gb18030,
    &qn_mbcharlen_gb18030,
    &qn_well_formed_length_gb18030,
    &qn_display_cells_mb,
    &qn_decode_char_gb18030,
    &qn_encode_char_gb18030,
    &qn_upcase_gb18030,
    &qn_downcase_gb18030,
});

// Differs from the table above in its last two slots alone, so both share one set of byte rules
// and conversions. The initializers are positional and must keep this order.
constinit const QN_CHARSET_OPS qn_charset_ops_gb18030_uca = quarn::charset::cjk_charset_ops({
    &qn_is_mb_char_gb18030,
    &qn_mbcharlen_gb18030,
    &qn_well_formed_length_gb18030,
    &qn_display_cells_mb,
    &qn_decode_char_gb18030,
    &qn_encode_char_gb18030,
    &qn_upcase_gb18030_unicode,
    &qn_downcase_gb18030_unicode,
});
