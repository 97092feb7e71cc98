// The character sets utf16, utf16le, utf32 and ucs2 and their general and _bin collations.
//
// None of them encodes ASCII in single bytes, so they have their own format, number, fill and
// scan slots, which work on decoded characters. The functions named _utf16 serve utf16le too
// (they decode through the record's slots); _mb2 ones serve every 2-byte form. After an
// undecodable unit, compare and compare_pad compare the remaining bytes while hash and the sort
// keys stop there: such texts compare apart but hash alike and share their key. Every function
// is stateless.
//
// utf16le shares the utf16 mbcharlen, which judges a first byte as the high byte of a
// big-endian unit: a little-endian first byte says nothing about a surrogate, and the slot sees
// only that byte. So U+00D8-U+00DB and every unit whose low byte is D8-DB come out as 4 bytes
// there; its is_mb_char and decoder read the units right.
#ifndef CHARSET_UNICODE_WIDE_OPS_H_
#define CHARSET_UNICODE_WIDE_OPS_H_

#include <cstddef>
#include <cstdint>

#include "qn_charset_info.h"

// utf32 refuses values above U+10FFFF and surrogates both ways; ucs2 keeps surrogate units as
// characters and encodes nothing above U+FFFF.
int qn_decode_char_utf16(const CHARSET_INFO* cs, uint64_t* code, const uint8_t* p,
                         const uint8_t* end);
int qn_decode_char_utf16le(const CHARSET_INFO* cs, uint64_t* code, const uint8_t* p,
                           const uint8_t* end);
int qn_decode_char_utf32(const CHARSET_INFO* cs, uint64_t* code, const uint8_t* p,
                         const uint8_t* end);
int qn_decode_char_ucs2(const CHARSET_INFO* cs, uint64_t* code, const uint8_t* p,
                        const uint8_t* end);
int qn_encode_char_utf16(const CHARSET_INFO* cs, uint64_t code, uint8_t* p, uint8_t* end);
int qn_encode_char_utf16le(const CHARSET_INFO* cs, uint64_t code, uint8_t* p, uint8_t* end);
int qn_encode_char_utf32(const CHARSET_INFO* cs, uint64_t code, uint8_t* p, uint8_t* end);
int qn_encode_char_ucs2(const CHARSET_INFO* cs, uint64_t code, uint8_t* p, uint8_t* end);

// Characters decoded before the first failure; whole units.
size_t qn_char_count_utf16(const CHARSET_INFO* cs, const char* begin, const char* end);
size_t qn_char_count_utf32(const CHARSET_INFO* cs, const char* begin, const char* end);
size_t qn_char_count_ucs2(const CHARSET_INFO* cs, const char* begin, const char* end);
// Offset of character n; past the end (length + 2, or + 4 for utf32) when there are fewer.
size_t qn_char_offset_utf16(const CHARSET_INFO* cs, const char* begin, const char* end, size_t n);
size_t qn_char_offset_utf32(const CHARSET_INFO* cs, const char* begin, const char* end, size_t n);
size_t qn_char_offset_ucs2(const CHARSET_INFO* cs, const char* begin, const char* end, size_t n);
size_t qn_well_formed_length_utf16(const CHARSET_INFO* cs, const char* begin, const char* end,
                                   size_t n, int* error);
size_t qn_well_formed_length_utf32(const CHARSET_INFO* cs, const char* begin, const char* end,
                                   size_t n, int* error);
size_t qn_well_formed_length_ucs2(const CHARSET_INFO* cs, const char* begin, const char* end,
                                  size_t n, int* error);
// Less the trailing spaces: 00 20 pairs, 20 00 pairs, 00 00 00 20 units.
size_t qn_length_without_trailing_spaces_mb2(const CHARSET_INFO* cs, const char* text,
                                             size_t length);
size_t qn_length_without_trailing_spaces_utf16le(const CHARSET_INFO* cs, const char* text,
                                                 size_t length);
size_t qn_length_without_trailing_spaces_utf32(const CHARSET_INFO* cs, const char* text,
                                               size_t length);

// No NUL-terminated forms: nothing is done, 0 is answered.
size_t qn_upcase_cstr_none(const CHARSET_INFO* cs, char* text);
size_t qn_downcase_cstr_none(const CHARSET_INFO* cs, char* text);
// Case in place over src (dst is not used); a mapping of another length stops utf16, one above
// U+FFFF stops ucs2. Return srclen.
size_t qn_upcase_utf16(const CHARSET_INFO* cs, char* src, size_t srclen, char* dst, size_t dstlen);
size_t qn_downcase_utf16(const CHARSET_INFO* cs, char* src, size_t srclen, char* dst,
                         size_t dstlen);
size_t qn_upcase_utf32(const CHARSET_INFO* cs, char* src, size_t srclen, char* dst, size_t dstlen);
size_t qn_downcase_utf32(const CHARSET_INFO* cs, char* src, size_t srclen, char* dst,
                         size_t dstlen);
size_t qn_upcase_ucs2(const CHARSET_INFO* cs, char* src, size_t srclen, char* dst, size_t dstlen);
size_t qn_downcase_ucs2(const CHARSET_INFO* cs, char* src, size_t srclen, char* dst, size_t dstlen);

// printf-style text in units (%d, %u, %s, with l honoured; widths ignored; any other
// conversion gives a '%' unit), ended by a zero byte (2-byte forms) or a zero unit (utf32) that
// is not counted. Never writes past size.
size_t qn_format_mb2(const CHARSET_INFO* cs, char* dst, size_t size, const char* format, ...);
size_t qn_format_utf16le(const CHARSET_INFO* cs, char* dst, size_t size, const char* format, ...);
size_t qn_format_utf32(const CHARSET_INFO* cs, char* dst, size_t size, const char* format, ...);
// Decimal digits through encode_char; signed when radix is negative.
size_t qn_long_to_decimal_wide(const CHARSET_INFO* cs, char* dst, size_t size, int radix,
                               long value);
size_t qn_longlong_to_decimal_wide(const CHARSET_INFO* cs, char* dst, size_t size, int radix,
                                   long long value);
// Whole characters across dst; what no whole character fills is zeroed (utf16, utf32) or, for
// ucs2, an odd last byte is left.
void qn_fill_utf16(const CHARSET_INFO* cs, char* dst, size_t length, int code);
void qn_fill_utf32(const CHARSET_INFO* cs, char* dst, size_t length, int code);
void qn_fill_ucs2(const CHARSET_INFO* cs, char* dst, size_t length, int code);

// Integers in radix 2-36 over decoded characters: spaces, tabs and '+' skipped, each '-'
// turns the sign; EILSEQ for an undecodable character, EDOM without digits, ERANGE beyond the
// type (long forms 32-bit).
long qn_parse_long_wide(const CHARSET_INFO* cs, const char* text, size_t length, int base,
                        const char** end, int* error);
unsigned long qn_parse_ulong_wide(const CHARSET_INFO* cs, const char* text, size_t length, int base,
                                  const char** end, int* error);
long long qn_parse_longlong_wide(const CHARSET_INFO* cs, const char* text, size_t length, int base,
                                 const char** end, int* error);
unsigned long long qn_parse_ulonglong_wide(const CHARSET_INFO* cs, const char* text, size_t length,
                                           int base, const char** end, int* error);
// A narrow copy of the leading characters U+0001-U+0065 (at most 255 bytes of text), parsed by
// qn_strtod or the ASCII rounded parser; the end scaled back by min_char_bytes.
double qn_parse_double_wide(const CHARSET_INFO* cs, char* text, size_t length, char** end,
                            int* error);
unsigned long long qn_parse_ulonglong10_rounded_wide(const CHARSET_INFO* cs, const char* text,
                                                     size_t length, int unsigned_flag,
                                                     const char** end, int* error);
// qn_strtoll10 over characters; *end is required. In the 2-byte forms an undecodable
// character before the number has ended gives EDOM, 0 and *end = text.
long long qn_parse_longlong10_mb2(const CHARSET_INFO* cs, const char* text, const char** end,
                                  int* error);
long long qn_parse_longlong10_utf32(const CHARSET_INFO* cs, const char* text, const char** end,
                                    int* error);
// kind 2: bytes of the leading U+0020 characters; other kinds 0.
size_t qn_scan_mb2(const CHARSET_INFO* cs, const char* begin, const char* end, int kind);
size_t qn_scan_utf32(const CHARSET_INFO* cs, const char* begin, const char* end, int kind);

int qn_compare_utf16_general(const CHARSET_INFO* cs, const uint8_t* a, size_t alen,
                             const uint8_t* b, size_t blen, bool b_is_prefix);
int qn_compare_utf16_bin(const CHARSET_INFO* cs, const uint8_t* a, size_t alen, const uint8_t* b,
                         size_t blen, bool b_is_prefix);
int qn_compare_utf32_general(const CHARSET_INFO* cs, const uint8_t* a, size_t alen,
                             const uint8_t* b, size_t blen, bool b_is_prefix);
int qn_compare_utf32_bin(const CHARSET_INFO* cs, const uint8_t* a, size_t alen, const uint8_t* b,
                         size_t blen, bool b_is_prefix);
int qn_compare_ucs2_general(const CHARSET_INFO* cs, const uint8_t* a, size_t alen, const uint8_t* b,
                            size_t blen, bool b_is_prefix);
int qn_compare_ucs2_bin(const CHARSET_INFO* cs, const uint8_t* a, size_t alen, const uint8_t* b,
                        size_t blen, bool b_is_prefix);
int qn_compare_pad_utf16_general(const CHARSET_INFO* cs, const uint8_t* a, size_t alen,
                                 const uint8_t* b, size_t blen);
int qn_compare_pad_utf16_bin(const CHARSET_INFO* cs, const uint8_t* a, size_t alen,
                             const uint8_t* b, size_t blen);
int qn_compare_pad_utf32_general(const CHARSET_INFO* cs, const uint8_t* a, size_t alen,
                                 const uint8_t* b, size_t blen);
int qn_compare_pad_utf32_bin(const CHARSET_INFO* cs, const uint8_t* a, size_t alen,
                             const uint8_t* b, size_t blen);
int qn_compare_pad_ucs2_general(const CHARSET_INFO* cs, const uint8_t* a, size_t alen,
                                const uint8_t* b, size_t blen);
int qn_compare_pad_ucs2_bin(const CHARSET_INFO* cs, const uint8_t* a, size_t alen, const uint8_t* b,
                            size_t blen);
void qn_hash_utf16_general(const CHARSET_INFO* cs, const uint8_t* key, size_t length, uint64_t* nr1,
                           uint64_t* nr2);
void qn_hash_utf16_bin(const CHARSET_INFO* cs, const uint8_t* key, size_t length, uint64_t* nr1,
                       uint64_t* nr2);
void qn_hash_utf32(const CHARSET_INFO* cs, const uint8_t* key, size_t length, uint64_t* nr1,
                   uint64_t* nr2);
void qn_hash_ucs2_general(const CHARSET_INFO* cs, const uint8_t* key, size_t length, uint64_t* nr1,
                          uint64_t* nr2);
void qn_hash_ucs2_bin(const CHARSET_INFO* cs, const uint8_t* key, size_t length, uint64_t* nr1,
                      uint64_t* nr2);
// length / 2.
size_t qn_sort_key_length_utf32_general(const CHARSET_INFO* cs, size_t length);
int qn_wildcmp_utf16_general(const CHARSET_INFO* cs, const char* text, const char* text_end,
                             const char* pattern, const char* pattern_end, int escape, int one,
                             int many);
int qn_wildcmp_utf16_bin(const CHARSET_INFO* cs, const char* text, const char* text_end,
                         const char* pattern, const char* pattern_end, int escape, int one,
                         int many);
int qn_wildcmp_utf32_general(const CHARSET_INFO* cs, const char* text, const char* text_end,
                             const char* pattern, const char* pattern_end, int escape, int one,
                             int many);
int qn_wildcmp_utf32_bin(const CHARSET_INFO* cs, const char* text, const char* text_end,
                         const char* pattern, const char* pattern_end, int escape, int one,
                         int many);
int qn_wildcmp_ucs2_general(const CHARSET_INFO* cs, const char* text, const char* text_end,
                            const char* pattern, const char* pattern_end, int escape, int one,
                            int many);
int qn_wildcmp_ucs2_bin(const CHARSET_INFO* cs, const char* text, const char* text_end,
                        const char* pattern, const char* pattern_end, int escape, int one,
                        int many);
// 0 for any two texts.
int qn_compare_nocase_cstr_none(const CHARSET_INFO* cs, const char* a, const char* b);

#endif  // CHARSET_UNICODE_WIDE_OPS_H_
