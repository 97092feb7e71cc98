// The character sets utf8mb3 and utf8mb4 and their general and _bin collations.
//
// The functions decode UTF-8 inline with the rules of unicode/utf8_codec.h. The general
// collations weigh one code point at a time through the record's case pages
// (unicode/case_lookup.h). After an invalid sequence, compare and compare_pad compare the
// remaining bytes while hash and the sort keys stop there: texts that differ only after an
// invalid byte compare apart but hash alike and share their key. The utf8mb3 general collation
// reads UTF-8 whatever the record's codec: filename uses it over its encoded (ASCII) bytes.
// Every function is stateless.
#ifndef CHARSET_UNICODE_UTF8_OPS_H_
#define CHARSET_UNICODE_UTF8_OPS_H_

#include <cstddef>
#include <cstdint>

#include "qn_charset_info.h"

int qn_decode_char_utf8mb3(const CHARSET_INFO* cs, uint64_t* code, const uint8_t* p,
                           const uint8_t* end);
int qn_decode_char_utf8mb4(const CHARSET_INFO* cs, uint64_t* code, const uint8_t* p,
                           const uint8_t* end);
// 0 for a surrogate and, in utf8mb4, above U+10FFFF: nothing the decoder would refuse.
int qn_encode_char_utf8mb3(const CHARSET_INFO* cs, uint64_t code, uint8_t* p, uint8_t* end);
int qn_encode_char_utf8mb4(const CHARSET_INFO* cs, uint64_t code, uint8_t* p, uint8_t* end);

size_t qn_well_formed_length_utf8mb3(const CHARSET_INFO* cs, const char* begin, const char* end,
                                     size_t n, int* error);
size_t qn_well_formed_length_utf8mb4(const CHARSET_INFO* cs, const char* begin, const char* end,
                                     size_t n, int* error);
// Skips runs of eight ASCII bytes at a time; (end - begin) + 2 when fewer than n characters.
size_t qn_char_offset_utf8mb4(const CHARSET_INFO* cs, const char* begin, const char* end, size_t n);

// Case in place over a NUL-terminated text, up to its NUL or its first invalid sequence, where
// the text is cut. A character whose mapping needs more bytes than lie between the write
// position and the next unread byte stays as it is. Return the new length.
size_t qn_upcase_cstr_utf8mb3(const CHARSET_INFO* cs, char* text);
size_t qn_downcase_cstr_utf8mb3(const CHARSET_INFO* cs, char* text);
size_t qn_upcase_cstr_utf8mb4(const CHARSET_INFO* cs, char* text);
size_t qn_downcase_cstr_utf8mb4(const CHARSET_INFO* cs, char* text);
// Case from src into dst, up to the first invalid or cut sequence or the first character that
// dst has no room for; return the bytes written. With dst equal to src, a character stays as
// it is where its mapping would overwrite bytes not yet read.
size_t qn_upcase_utf8mb3(const CHARSET_INFO* cs, char* src, size_t srclen, char* dst,
                         size_t dstlen);
size_t qn_downcase_utf8mb3(const CHARSET_INFO* cs, char* src, size_t srclen, char* dst,
                           size_t dstlen);
size_t qn_upcase_utf8mb4(const CHARSET_INFO* cs, char* src, size_t srclen, char* dst,
                         size_t dstlen);
size_t qn_downcase_utf8mb4(const CHARSET_INFO* cs, char* src, size_t srclen, char* dst,
                           size_t dstlen);

int qn_compare_utf8mb3_general(const CHARSET_INFO* cs, const uint8_t* a, size_t alen,
                               const uint8_t* b, size_t blen, bool b_is_prefix);
int qn_compare_utf8mb4_general(const CHARSET_INFO* cs, const uint8_t* a, size_t alen,
                               const uint8_t* b, size_t blen, bool b_is_prefix);
// The longer text's remaining bytes against the space: the first other byte decides.
int qn_compare_pad_utf8mb3_general(const CHARSET_INFO* cs, const uint8_t* a, size_t alen,
                                   const uint8_t* b, size_t blen);
int qn_compare_pad_utf8mb4_general(const CHARSET_INFO* cs, const uint8_t* a, size_t alen,
                                   const uint8_t* b, size_t blen);
// The weights of the text less its trailing spaces, up to its first invalid sequence.
void qn_hash_utf8mb3_general(const CHARSET_INFO* cs, const uint8_t* key, size_t length,
                             uint64_t* nr1, uint64_t* nr2);
void qn_hash_utf8mb4_general(const CHARSET_INFO* cs, const uint8_t* key, size_t length,
                             uint64_t* nr1, uint64_t* nr2);
// (length + 2) / 3 * 2 and (length + 3) / 4 * 2: two key bytes per character.
size_t qn_sort_key_length_utf8mb3_general(const CHARSET_INFO* cs, size_t length);
size_t qn_sort_key_length_utf8mb4_general(const CHARSET_INFO* cs, size_t length);
// ASCII bytes through the lower field of the default pages, other characters through the
// record's pages; an invalid sequence ends in a byte comparison of the rest.
int qn_compare_nocase_cstr_utf8mb3_general(const CHARSET_INFO* cs, const char* a, const char* b);
int qn_compare_nocase_cstr_utf8mb4_general(const CHARSET_INFO* cs, const char* a, const char* b);
int qn_wildcmp_utf8mb3_general(const CHARSET_INFO* cs, const char* text, const char* text_end,
                               const char* pattern, const char* pattern_end, int escape, int one,
                               int many);
int qn_wildcmp_utf8mb4_general(const CHARSET_INFO* cs, const char* text, const char* text_end,
                               const char* pattern, const char* pattern_end, int escape, int one,
                               int many);

#endif  // CHARSET_UNICODE_UTF8_OPS_H_
