// The byte, conversion, class and case operations of the single-byte charsets, and their four
// operation tables.
#include "single_byte/charset_8bit.h"

#include <cstring>

#include "catalogue/char_length.h"
#include "catalogue/charset_ops_tables.h"
#include "number_slots/number_slots_ascii.h"
#include "single_byte/byte_map.h"
#include "tables/code_tables_8bit.h"

namespace {

// Eight 0x20 bytes read as one word; all bytes being equal, the value is the same in either byte
// order.
constexpr uint64_t kEightSpaces = 0x2020202020202020u;

// Each byte is tested for NUL before it is mapped, so a table that maps some byte to 0 does not
// end the walk early. The result excludes the NUL.
size_t map_cstr(const uint8_t* table, char* text) {
  auto* p = reinterpret_cast<unsigned char*>(text);
  size_t length = 0;
  for (; p[length] != 0; ++length) p[length] = table[p[length]];
  return length;
}

// Any byte counts as mapped here, with 1 returned even for a zero entry, unlike
// qn_decode_char_8bit.
int decode_by_table(const uint16_t* table, uint64_t* code, const uint8_t* p, const uint8_t* end) {
  if (p >= end) return QN_CS_NO_BYTES_LEFT;
  *code = table[*p];
  return 1;
}

// Fills the slots the four tables share and takes the ones that differ as arguments. Slots not
// named here start out null, and the number slots are added last.
constexpr QN_CHARSET_OPS single_byte_ops(decltype(QN_CHARSET_OPS::init) init,
                                         decltype(QN_CHARSET_OPS::well_formed_length) well_formed,
                                         decltype(QN_CHARSET_OPS::decode_char) decode,
                                         decltype(QN_CHARSET_OPS::encode_char) encode) {
  QN_CHARSET_OPS ops{};
  ops.init = init;
  ops.is_mb_char = nullptr;
  ops.mbcharlen = &qn_mbcharlen_8bit;
  ops.char_count = &qn_char_count_8bit;
  ops.char_offset = &qn_char_offset_8bit;
  ops.well_formed_length = well_formed;
  ops.length_without_trailing_spaces = &qn_length_without_trailing_spaces_8bit;
  ops.display_cells = &qn_display_cells_8bit;
  ops.decode_char = decode;
  ops.encode_char = encode;
  ops.char_type = &qn_char_type_8bit;
  ops.upcase_cstr = &qn_upcase_cstr_8bit;
  ops.downcase_cstr = &qn_downcase_cstr_8bit;
  ops.upcase = &qn_upcase_8bit;
  ops.downcase = &qn_downcase_8bit;
  return with_ascii_number_slots(ops);
}

}  // namespace

size_t qn_char_count_8bit(const CHARSET_INFO*, const char* begin, const char* end) {
  return static_cast<size_t>(end - begin);
}

size_t qn_char_offset_8bit(const CHARSET_INFO*, const char*, const char*, size_t n) { return n; }

size_t qn_well_formed_length_8bit(const CHARSET_INFO*, const char* begin, const char* end, size_t n,
                                  int* error) {
  *error = 0;
  const auto length = static_cast<size_t>(end - begin);
  return length < n ? length : n;
}

size_t qn_well_formed_length_ascii(const CHARSET_INFO*, const char* begin, const char* end, size_t,
                                   int* error) {
  // For the bytes 61 62 E9 63 (hex) the loop stops at E9: result 2, *error 1.
  const char* p = begin;
  while (p < end && static_cast<unsigned char>(*p) < 0x80) ++p;
  *error = p < end ? 1 : 0;
  return static_cast<size_t>(p - begin);
}

size_t qn_length_without_trailing_spaces_8bit(const CHARSET_INFO*, const char* text,
                                              size_t length) {
  // Drops whole words of spaces, then single bytes: "ab" and 17 spaces go from 19 to 11 to 3 here,
  // and to 2 below. memcpy reads the word because its address need not be aligned.
  while (length >= 8) {
    uint64_t last;
    std::memcpy(&last, text + length - 8, 8);
    if (last != kEightSpaces) break;
    length -= 8;
  }
  while (length > 0 && text[length - 1] == ' ') --length;
  return length;
}

size_t qn_display_cells_8bit(const CHARSET_INFO*, const char* begin, const char* end) {
  return static_cast<size_t>(end - begin);
}

int qn_decode_char_8bit(const CHARSET_INFO* cs, uint64_t* code, const uint8_t* p,
                        const uint8_t* end) {
  if (p >= end) return QN_CS_NO_BYTES_LEFT;
  *code = cs->unicode_map[*p];
  // A zero entry means unmapped, except for byte 0, whose code point really is U+0000. *code is
  // written in both cases.
  return *code == 0 && *p != 0 ? QN_CS_UNMAPPED(1) : 1;
}

int qn_encode_char_8bit(const CHARSET_INFO* cs, uint64_t code, uint8_t* p, uint8_t* end) {
  if (p >= end) return QN_CS_NO_BYTES_LEFT;
  const QN_UNICODE_RANGE* range = cs->unicode_reverse_index;
  if (range == nullptr) return 0;
  for (; range->table != nullptr; ++range) {
    // The code point stays 64 bits wide: U+10041 is in no 16-bit range.
    if (code < range->first || code > range->last) continue;
    // The table starts at the range's first code point: with first 0x0410, code 0x0412 reads entry
    // 2. A zero entry ends the search, as the init makes one range per page and no later range can
    // hold the code.
    const uint8_t byte = range->table[code - range->first];
    *p = byte;
    return byte != 0 || code == 0 ? 1 : 0;
  }
  return 0;
}

int qn_decode_char_latin1(const CHARSET_INFO*, uint64_t* code, const uint8_t* p,
                          const uint8_t* end) {
  return decode_by_table(qn_unicode_map_latin1, code, p, end);
}

int qn_encode_char_latin1(const CHARSET_INFO*, uint64_t code, uint8_t* p, uint8_t* end) {
  return qn_encode_by_pages(qn_encode_pages_latin1, code, p, end);
}

int qn_decode_char_tis620(const CHARSET_INFO*, uint64_t* code, const uint8_t* p,
                          const uint8_t* end) {
  return decode_by_table(qn_unicode_map_tis620, code, p, end);
}

int qn_encode_char_tis620(const CHARSET_INFO*, uint64_t code, uint8_t* p, uint8_t* end) {
  return qn_encode_by_pages(qn_encode_pages_tis620, code, p, end);
}

// ctype_map has one entry ahead of byte 0's, so byte 0x41 reads entry 0x42.
int qn_char_type_8bit(const CHARSET_INFO* cs, int* char_class, const uint8_t* p,
                      const uint8_t* end) {
  if (p >= end) {
    *char_class = 0;
    return QN_CS_NO_BYTES_LEFT;
  }
  *char_class = cs->ctype_map[*p + 1];
  return 1;
}

size_t qn_upcase_cstr_8bit(const CHARSET_INFO* cs, char* text) {
  return map_cstr(cs->upper_map, text);
}

size_t qn_downcase_cstr_8bit(const CHARSET_INFO* cs, char* text) {
  return map_cstr(cs->lower_map, text);
}

size_t qn_upcase_8bit(const CHARSET_INFO* cs, char* src, size_t srclen, char*, size_t) {
  auto* text = reinterpret_cast<uint8_t*>(src);
  // Mapping in place works because each byte is read before its own position is written, and the
  // length cannot change.
  quarn::charset::map_bytes(cs->upper_map, text, text, srclen);
  return srclen;
}

size_t qn_downcase_8bit(const CHARSET_INFO* cs, char* src, size_t srclen, char*, size_t) {
  auto* text = reinterpret_cast<uint8_t*>(src);
  quarn::charset::map_bytes(cs->lower_map, text, text, srclen);
  return srclen;
}

// The init builds the reverse index that qn_encode_char_8bit searches, so a record with these
// operations encodes nothing until it has run.
constinit const QN_CHARSET_OPS qn_charset_ops_8bit = single_byte_ops(
    &qn_charset_init_8bit, &qn_well_formed_length_8bit, &qn_decode_char_8bit, &qn_encode_char_8bit);
// Differs from the 8-bit table only in its well-formed check, which stops at bytes from 0x80 up.
constinit const QN_CHARSET_OPS qn_charset_ops_ascii =
    single_byte_ops(&qn_charset_init_8bit, &qn_well_formed_length_ascii, &qn_decode_char_8bit,
                    &qn_encode_char_8bit);
// No init: both directions use fixed tables, so no reverse index is needed, and the registry skips
// a null slot.
constinit const QN_CHARSET_OPS qn_charset_ops_latin1 = single_byte_ops(
    nullptr, &qn_well_formed_length_8bit, &qn_decode_char_latin1, &qn_encode_char_latin1);
constinit const QN_CHARSET_OPS qn_charset_ops_tis620 = single_byte_ops(
    nullptr, &qn_well_formed_length_8bit, &qn_decode_char_tis620, &qn_encode_char_tis620);
