// The operations of the 4.0.0 and 5.2.0 collations (compare, compare_pad, sort key, hash and
// the NUL-terminated case-insensitive compare), the wildcard matcher of every Unicode collation
// table, and the code-point order collation utf8mb4_0900_bin.
//
// The plain forms decode utf8mb4 inline when the record's decoder is qn_decode_char_utf8mb4
// and call the _generic forms with the record's decoder otherwise; both give the same results.
// The collations are PAD SPACE and weigh one level. Every operation is reentrant.
#ifndef CHARSET_UCA_UCA_COLLATION_OPS_H_
#define CHARSET_UCA_UCA_COLLATION_OPS_H_

#include <cstddef>
#include <cstdint>

#include "qn_charset_info.h"
#include "uca/uca_scanner.h"

int qn_compare_uca(const CHARSET_INFO* cs, const uint8_t* s, size_t slen, const uint8_t* t,
                   size_t tlen, bool t_is_prefix);
int qn_compare_pad_uca(const CHARSET_INFO* cs, const uint8_t* s, size_t slen, const uint8_t* t,
                       size_t tlen);
size_t qn_make_sort_key_uca(const CHARSET_INFO* cs, uint8_t* dst, size_t dstlen, unsigned nchars,
                            const uint8_t* src, size_t srclen, unsigned flags);
void qn_hash_uca(const CHARSET_INFO* cs, const uint8_t* key, size_t length, uint64_t* nr1,
                 uint64_t* nr2);

int qn_compare_uca_generic(const CHARSET_INFO* cs, quarn::charset::uca::Decode_fn decode,
                           const uint8_t* s, size_t slen, const uint8_t* t, size_t tlen,
                           bool t_is_prefix);
int qn_compare_pad_uca_generic(const CHARSET_INFO* cs, quarn::charset::uca::Decode_fn decode,
                               const uint8_t* s, size_t slen, const uint8_t* t, size_t tlen);
size_t qn_make_sort_key_uca_generic(const CHARSET_INFO* cs, quarn::charset::uca::Decode_fn decode,
                                    uint8_t* dst, size_t dstlen, unsigned nchars,
                                    const uint8_t* src, size_t srclen, unsigned flags);
void qn_hash_uca_generic(const CHARSET_INFO* cs, quarn::charset::uca::Decode_fn decode,
                         const uint8_t* key, size_t length, uint64_t* nr1, uint64_t* nr2);

// The ucs2 slots: the generic forms with the record's decoder.
int qn_compare_ucs2_uca(const CHARSET_INFO* cs, const uint8_t* s, size_t slen, const uint8_t* t,
                        size_t tlen, bool t_is_prefix);
int qn_compare_pad_ucs2_uca(const CHARSET_INFO* cs, const uint8_t* s, size_t slen,
                            const uint8_t* t, size_t tlen);
size_t qn_make_sort_key_ucs2_uca(const CHARSET_INFO* cs, uint8_t* dst, size_t dstlen,
                                 unsigned nchars, const uint8_t* src, size_t srclen,
                                 unsigned flags);
void qn_hash_ucs2_uca(const CHARSET_INFO* cs, const uint8_t* key, size_t length, uint64_t* nr1,
                      uint64_t* nr2);

// NUL-terminated texts of utf8mb3 or utf8mb4, folded to lower case through the record's case
// pages; a text that does not decode compares bytewise from there. Reads nothing past either
// NUL.
int qn_compare_nocase_cstr_uca(const CHARSET_INFO* cs, const char* s, const char* t);

// 0 when the record's collation takes the two code points as the same character.
int qn_uca_chars_differ(const CHARSET_INFO* cs, uint64_t a, uint64_t b);

// LIKE matching one code point against one (contractions play no part): 0 match, 1 no match
// (also for undecodable input), -1 when the text ran out where the pattern needed more or the
// recursion was refused. escape, one and many are code points.
int qn_wildcmp_uca(const CHARSET_INFO* cs, const char* text, const char* text_end,
                   const char* pattern, const char* pattern_end, int escape, int one, int many);
int qn_wildcmp_uca_level(const CHARSET_INFO* cs, const char* text, const char* text_end,
                         const char* pattern, const char* pattern_end, int escape, int one,
                         int many, int level);

// utf8mb4_0900_bin: UTF-8 byte order is code-point order.
int qn_compare_pad_utf8mb4_0900_bin(const CHARSET_INFO* cs, const uint8_t* s, size_t slen,
                                    const uint8_t* t, size_t tlen);
size_t qn_make_sort_key_utf8mb4_0900_bin(const CHARSET_INFO* cs, uint8_t* dst, size_t dstlen,
                                         unsigned nchars, const uint8_t* src, size_t srclen,
                                         unsigned flags);

#endif  // CHARSET_UCA_UCA_COLLATION_OPS_H_
