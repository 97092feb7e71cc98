// The character-set operations of the table-driven single-byte charsets: one byte per
// character, conversions through the record's unicode_map and its reverse index (or, for
// latin1 and tis620, through tables of their own), classes and case through the record's
// ctype_map, lower_map and upper_map.
//
// The tables qn_charset_ops_8bit, _ascii, _latin1 and _tis620 (catalogue/charset_ops_tables.h)
// are made of these functions and the number slots of number_slots/number_slots_ascii.h.
// Other charsets reuse qn_length_without_trailing_spaces_8bit and the case and char_type
// functions. Every function but the init is stateless and may run on any thread once the
// record is initialised; the init runs once, under the registry's lock.
#ifndef CHARSET_SINGLE_BYTE_CHARSET_8BIT_H_
#define CHARSET_SINGLE_BYTE_CHARSET_8BIT_H_

#include <cstddef>
#include <cstdint>

#include "qn_charset_info.h"

// Encoding through a page table indexed by code point bits 15..8, then 7..0 (latin1 and
// tis620; inline for the conversion loop).
inline int qn_encode_by_pages(const uint8_t* const* pages, uint64_t code, uint8_t* p,
                              uint8_t* end) {
  if (p >= end) return QN_CS_NO_BYTES_LEFT;
  if (code > 0xFFFF) return 0;
  const uint8_t* page = pages[code >> 8];
  const uint8_t byte = page == nullptr ? 0 : page[code & 0xFF];
  *p = byte;
  return byte != 0 || code == 0 ? 1 : 0;
}

// Sets both growth factors to 1 and pad_char_code to 32 (writing only what differs), then
// builds unicode_reverse_index from unicode_map through the loader's alloc_lasting: one
// range per 256-code-point page that a byte maps into, the page with most bytes first (equal
// counts by code point), the lowest byte winning where two map to one code point. True on
// failure: no unicode_map, ctype_map, lower_map or upper_map (the record's other operations
// read them), no loader, or no memory.
bool qn_charset_init_8bit(CHARSET_INFO* cs, QN_CHARSET_LOADER* loader, QN_CHARSET_ERRMSG* errmsg);

size_t qn_char_count_8bit(const CHARSET_INFO* cs, const char* begin, const char* end);
// n itself, not clipped to the range.
size_t qn_char_offset_8bit(const CHARSET_INFO* cs, const char* begin, const char* end, size_t n);
// min(end - begin, n); *error 0.
size_t qn_well_formed_length_8bit(const CHARSET_INFO* cs, const char* begin, const char* end,
                                  size_t n, int* error);
// The bytes before the first one of 0x80 or above, whatever n says (callers that need at
// most n characters cut the result themselves); *error 1 when such a byte stopped it.
size_t qn_well_formed_length_ascii(const CHARSET_INFO* cs, const char* begin, const char* end,
                                   size_t n, int* error);
// length less the trailing 0x20 bytes.
size_t qn_length_without_trailing_spaces_8bit(const CHARSET_INFO* cs, const char* text,
                                              size_t length);
size_t qn_display_cells_8bit(const CHARSET_INFO* cs, const char* begin, const char* end);

// Code point of the byte through unicode_map: 1, or -1 for a byte other than 0 that maps to
// none; -101 at end.
int qn_decode_char_8bit(const CHARSET_INFO* cs, uint64_t* code, const uint8_t* p,
                        const uint8_t* end);
// The byte of the code point through unicode_reverse_index: 1, or 0 when none (U+0000 is
// byte 0); -101 when there is no room.
int qn_encode_char_8bit(const CHARSET_INFO* cs, uint64_t code, uint8_t* p, uint8_t* end);
// The same over latin1's and tis620's own tables (code_tables_8bit.h); every byte decodes.
int qn_decode_char_latin1(const CHARSET_INFO* cs, uint64_t* code, const uint8_t* p,
                          const uint8_t* end);
int qn_encode_char_latin1(const CHARSET_INFO* cs, uint64_t code, uint8_t* p, uint8_t* end);
int qn_decode_char_tis620(const CHARSET_INFO* cs, uint64_t* code, const uint8_t* p,
                          const uint8_t* end);
int qn_encode_char_tis620(const CHARSET_INFO* cs, uint64_t code, uint8_t* p, uint8_t* end);

// ctype_map of the byte: 1; at end *char_class 0 and -101.
int qn_char_type_8bit(const CHARSET_INFO* cs, int* char_class, const uint8_t* p,
                      const uint8_t* end);

// Case mapping through upper_map or lower_map, in place: the _cstr forms up to the NUL (and
// return the length), the others over srclen bytes of src (dst is not read: callers pass src;
// they return srclen).
size_t qn_upcase_cstr_8bit(const CHARSET_INFO* cs, char* text);
size_t qn_downcase_cstr_8bit(const CHARSET_INFO* cs, char* text);
size_t qn_upcase_8bit(const CHARSET_INFO* cs, char* src, size_t srclen, char* dst, size_t dstlen);
size_t qn_downcase_8bit(const CHARSET_INFO* cs, char* src, size_t srclen, char* dst, size_t dstlen);

#endif  // CHARSET_SINGLE_BYTE_CHARSET_8BIT_H_
