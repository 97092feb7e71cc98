// The Japanese charsets: the Shift-JIS pair sjis and cp932 (one and two-byte characters) and
// the EUC-JP pair ujis and eucjpms (one, two and three-byte characters), and their
// _japanese_ci collations.
//
// sjis writes U+005C as 81 5F, and 81 5F (sjis) and A1 C0 (ujis) decode to U+005C: a text
// escaped by its backslashes before a conversion to sjis, or from sjis or ujis, must be escaped
// again after it.
//
// qn_charset_ops_sjis, _cp932, _ujis and _eucjpms and the four qn_collation_ops_*_japanese_ci
// (catalogue/charset_ops_tables.h) are made of these functions and the generic multibyte ones.
// All are stateless and may run on any number of threads.
#ifndef CHARSET_CJK_JAPANESE_OPS_H_
#define CHARSET_CJK_JAPANESE_OPS_H_

#include <cstddef>
#include <cstdint>

#include "qn_charset_info.h"

// Bytes of at most n characters; *error 1 when a byte that starts no character stopped it.
// Shift-JIS: bytes below 0x80, the half-width katakana A1-DF and the pairs. EUC-JP: bytes below
// 0x80 and the characters of is_mb_char (8E only before A1-DF, as decoding has it).
size_t qn_well_formed_length_sjis(const CHARSET_INFO* cs, const char* begin, const char* end,
                                  size_t n, int* error);
size_t qn_well_formed_length_cp932(const CHARSET_INFO* cs, const char* begin, const char* end,
                                   size_t n, int* error);
size_t qn_well_formed_length_ujis(const CHARSET_INFO* cs, const char* begin, const char* end,
                                  size_t n, int* error);
size_t qn_well_formed_length_eucjpms(const CHARSET_INFO* cs, const char* begin, const char* end,
                                     size_t n, int* error);

// Shift-JIS: a byte below 0x80 or A1-DF is one cell, any other starts a character of two bytes
// and two cells. EUC-JP: 8E starts a two-byte character of one cell, 8F a three-byte one of
// two cells, another byte of 0x80 or more a two-byte one of two cells.
size_t qn_display_cells_sjis(const CHARSET_INFO* cs, const char* begin, const char* end);
size_t qn_display_cells_cp932(const CHARSET_INFO* cs, const char* begin, const char* end);
size_t qn_display_cells_ujis(const CHARSET_INFO* cs, const char* begin, const char* end);
size_t qn_display_cells_eucjpms(const CHARSET_INFO* cs, const char* begin, const char* end);

// -101 at end; a well-formed sequence of n bytes without a character -n; a cut character
// -(100 + n) while every byte present could continue it; anything else 0 (one byte).
int qn_decode_char_sjis(const CHARSET_INFO* cs, uint64_t* code, const uint8_t* p,
                        const uint8_t* end);
int qn_decode_char_cp932(const CHARSET_INFO* cs, uint64_t* code, const uint8_t* p,
                         const uint8_t* end);
int qn_decode_char_ujis(const CHARSET_INFO* cs, uint64_t* code, const uint8_t* p,
                        const uint8_t* end);
int qn_decode_char_eucjpms(const CHARSET_INFO* cs, uint64_t* code, const uint8_t* p,
                           const uint8_t* end);

// 0 for a code point without a code; -101, -102 or -103 without room for it. cp932 writes the
// code page's own choice among codes of one code point; sjis writes U+005C as 81 5F.
int qn_encode_char_sjis(const CHARSET_INFO* cs, uint64_t code, uint8_t* p, uint8_t* end);
int qn_encode_char_cp932(const CHARSET_INFO* cs, uint64_t code, uint8_t* p, uint8_t* end);
int qn_encode_char_ujis(const CHARSET_INFO* cs, uint64_t code, uint8_t* p, uint8_t* end);
int qn_encode_char_eucjpms(const CHARSET_INFO* cs, uint64_t code, uint8_t* p, uint8_t* end);

// Case mapping from src into dst through the case pages, where a character may become one,
// two or three bytes; the caller gives dst room for downcase_growth times srclen.
size_t qn_upcase_ujis(const CHARSET_INFO* cs, char* src, size_t srclen, char* dst, size_t dstlen);
size_t qn_downcase_ujis(const CHARSET_INFO* cs, char* src, size_t srclen, char* dst, size_t dstlen);

// sjis_japanese_ci and cp932_japanese_ci: pairs by code, single bytes through the collation_map.
int qn_compare_sjis(const CHARSET_INFO* cs, const uint8_t* a, size_t alen, const uint8_t* b,
                    size_t blen, bool b_is_prefix);
int qn_compare_pad_sjis(const CHARSET_INFO* cs, const uint8_t* a, size_t alen, const uint8_t* b,
                        size_t blen);
int qn_compare_cp932(const CHARSET_INFO* cs, const uint8_t* a, size_t alen, const uint8_t* b,
                     size_t blen, bool b_is_prefix);
int qn_compare_pad_cp932(const CHARSET_INFO* cs, const uint8_t* a, size_t alen, const uint8_t* b,
                         size_t blen);

#endif  // CHARSET_CJK_JAPANESE_OPS_H_
