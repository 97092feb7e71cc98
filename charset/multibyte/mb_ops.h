// Generic multibyte operations: the slots that every East-Asian charset builds on its own
// recognisers and converters (is_mb_char, mbcharlen, decode_char, encode_char), and that the
// Unicode charsets and collations share.
//
// "l(p)" below is the record's is_mb_char slot at p: the byte length of a valid multibyte
// character there, or 0. Every function is stateless and may run on any number of threads.
#ifndef CHARSET_MULTIBYTE_MB_OPS_H_
#define CHARSET_MULTIBYTE_MB_OPS_H_

#include <cstddef>
#include <cstdint>

#include "qn_charset_info.h"

// Characters in the range, stepping l(p) bytes, or one byte where l(p) is 0.
size_t qn_char_count_mb(const CHARSET_INFO* cs, const char* begin, const char* end);

// Byte offset of character n, stepping as qn_char_count_mb; (end - begin) + 2 when the range
// holds fewer than n characters.
size_t qn_char_offset_mb(const CHARSET_INFO* cs, const char* begin, const char* end, size_t n);

// Bytes of at most n characters that decode_char accepts; *error is 1 when an undecodable or
// cut character stopped it before end.
size_t qn_well_formed_length_mb(const CHARSET_INFO* cs, const char* begin, const char* end,
                                size_t n, int* error);

// Display cells: 1 per decoded character up to U+FFFF, 2 for an East Asian wide or fullwidth
// one. An undecodable byte, and each byte of a character above U+FFFF, counts nothing.
size_t qn_display_cells_mb(const CHARSET_INFO* cs, const char* begin, const char* end);

// Decodes one character; *char_class receives its CT_ bits (0 above U+FFFF or when
// undecodable). Returns the decode result.
int qn_char_type_mb(const CHARSET_INFO* cs, int* char_class, const uint8_t* p, const uint8_t* end);

// Case of a NUL-terminated text in place: single bytes through upper_map or lower_map,
// multibyte characters unchanged. Return the length.
size_t qn_upcase_cstr_mb(const CHARSET_INFO* cs, char* text);
size_t qn_downcase_cstr_mb(const CHARSET_INFO* cs, char* text);

// Case in place over srclen bytes (dst is not used; callers pass src): multibyte characters
// through the record's case pages, single bytes through the byte maps. Return srclen.
size_t qn_upcase_mb(const CHARSET_INFO* cs, char* src, size_t srclen, char* dst, size_t dstlen);
size_t qn_downcase_mb(const CHARSET_INFO* cs, char* src, size_t srclen, char* dst, size_t dstlen);

// Case from src into dst, where a mapped character may change its length. Return the bytes
// written; the output stops before a character that dstlen has no room for.
size_t qn_upcase_mb_varlen(const CHARSET_INFO* cs, char* src, size_t srclen, char* dst,
                           size_t dstlen);
size_t qn_downcase_mb_varlen(const CHARSET_INFO* cs, char* src, size_t srclen, char* dst,
                             size_t dstlen);

// 0 when the NUL-terminated texts are equal ignoring the case of single bytes, else 1 (no
// order: never use it to sort).
int qn_compare_nocase_cstr_mb(const CHARSET_INFO* cs, const char* a, const char* b);

// The wildcard matcher over multibyte characters; single bytes compare by collation_map.
int qn_wildcmp_mb(const CHARSET_INFO* cs, const char* text, const char* text_end,
                  const char* pattern, const char* pattern_end, int escape, int one, int many);

// The first character position where the collation's compare slot finds the needle as a
// prefix; an empty needle matches at {0, 0}.
unsigned qn_find_substring_mb(const CHARSET_INFO* cs, const char* text, size_t length,
                              const char* needle, size_t needle_length, QN_SUBSTRING_MATCH* match,
                              unsigned match_count);

// Sort key of the multibyte collations: single bytes through collation_map (when there is
// one), multibyte characters as they are, then padded for the weights still owed.
size_t qn_make_sort_key_mb(const CHARSET_INFO* cs, uint8_t* dst, size_t dstlen, unsigned nweights,
                           const uint8_t* src, size_t srclen, unsigned flags);

// LIKE bounds built byte by byte (ASCII-compatible charsets); never splits a multibyte
// character or a contraction of the record's Unicode collation data. Returns false.
bool qn_like_bounds_mb(const CHARSET_INFO* cs, const char* pattern, size_t length, char escape,
                       char one, char many, size_t result_length, char* min, char* max,
                       size_t* min_length, size_t* max_length);

// LIKE bounds built through code points (charsets whose characters are not ASCII-compatible).
// Returns true only for an undecodable pattern, whose bounds are then unusable.
bool qn_like_bounds_generic(const CHARSET_INFO* cs, const char* pattern, size_t length, char escape,
                            char one, char many, size_t result_length, char* min, char* max,
                            size_t* min_length, size_t* max_length);

#endif  // CHARSET_MULTIBYTE_MB_OPS_H_
