// The gb18030 charset (GB 18030-2005: one, two and four-byte codes covering all of Unicode)
// and its gb18030_chinese_ci collation.
//
// qn_charset_ops_gb18030 and _gb18030_uca and qn_collation_ops_gb18030_chinese_ci
// (catalogue/charset_ops_tables.h) are made of these functions and the generic multibyte ones.
// All are stateless and may run on any number of threads.
#ifndef CHARSET_CJK_GB18030_OPS_H_
#define CHARSET_CJK_GB18030_OPS_H_

#include <cstddef>
#include <cstdint>

#include "qn_charset_info.h"

// Bytes of at most n characters: single bytes below 0x80, two-byte and complete four-byte
// codes; *error 1 when anything else stopped it.
size_t qn_well_formed_length_gb18030(const CHARSET_INFO* cs, const char* begin, const char* end,
                                     size_t n, int* error);

// -101 at end; a byte below 0x80 is itself; a two-byte code gives its code point with 2; a
// four-byte code its code point with 4, or -4 when the code has no character (unassigned, or
// past U+10FFFF); a lead byte alone -102, a lead, digit and valid third byte -104. Anything
// else is invalid (0): 0x80, 0xFF, a lead before a byte that is neither a trail nor a digit,
// and a four-byte start whose third or fourth byte is present and wrong.
int qn_decode_char_gb18030(const CHARSET_INFO* cs, uint64_t* code, const uint8_t* p,
                           const uint8_t* end);
// Every code point but the surrogates and those past U+10FFFF (0) has a code of one, two or
// four bytes; -102 or -104 without room for it.
int qn_encode_char_gb18030(const CHARSET_INFO* cs, uint64_t code, uint8_t* p, uint8_t* end);

// The upper-case (upper set) or lower-case code of the character of length 1, 2 or 4 at p,
// its bytes high first; 0 when it has none.
uint32_t qn_gb18030_case_code(const CHARSET_INFO* cs, const uint8_t* p, unsigned length,
                              bool upper);

// Case mapping from src into dst through the gb18030 case pages (a two-byte character may
// become four bytes); single bytes through upper_map or lower_map. Returns the bytes written;
// a character without room in dst ends the output.
size_t qn_upcase_gb18030(const CHARSET_INFO* cs, char* src, size_t srclen, char* dst,
                         size_t dstlen);
size_t qn_downcase_gb18030(const CHARSET_INFO* cs, char* src, size_t srclen, char* dst,
                           size_t dstlen);
// The same through code points and the record's Unicode case pages (gb18030_unicode_520_ci). A
// code without a character is copied as it is; any other undecodable byte, or a character
// without room, ends the output.
size_t qn_upcase_gb18030_unicode(const CHARSET_INFO* cs, char* src, size_t srclen, char* dst,
                                 size_t dstlen);
size_t qn_downcase_gb18030_unicode(const CHARSET_INFO* cs, char* src, size_t srclen, char* dst,
                                   size_t dstlen);

// gb18030_chinese_ci: the weight of the multibyte character of length 2 or 4 at p. Chinese
// characters weigh 0xFFA00000 + their pinyin rank, FE39FE39 0xFFFFFFFF, the others their
// upper-case code: a two-byte code as itself, a four-byte one as 0xFF000000 + its linear index
// (a character whose upper case is a single byte weighs by its own code).
uint32_t qn_gb18030_weight(const CHARSET_INFO* cs, const uint8_t* p, unsigned length);

// Single bytes compare through the collation_map and sort before every multibyte character,
// which compare by weight.
int qn_compare_gb18030(const CHARSET_INFO* cs, const uint8_t* a, size_t alen, const uint8_t* b,
                       size_t blen, bool b_is_prefix);
int qn_compare_pad_gb18030(const CHARSET_INFO* cs, const uint8_t* a, size_t alen, const uint8_t* b,
                           size_t blen);
// 0 for texts equal without case, else the order of compare (the length difference at the
// end).
int qn_compare_nocase_cstr_gb18030(const CHARSET_INFO* cs, const char* a, const char* b);
// A multibyte character writes its weight's bytes (two for a two-byte weight, else four).
size_t qn_make_sort_key_gb18030(const CHARSET_INFO* cs, uint8_t* dst, size_t dstlen,
                                unsigned nweights, const uint8_t* src, size_t srclen,
                                unsigned flags);
// Folds the four bytes of each character's weight; a byte of 0x80 or more that starts no
// complete character ends the hashing.
void qn_hash_gb18030(const CHARSET_INFO* cs, const uint8_t* key, size_t length, uint64_t* nr1,
                     uint64_t* nr2);
// LIKE matching of characters by weight. The escape is a code point, compared with the
// pattern's characters as its gb18030 code; a text or pattern with an invalid multibyte
// sequence does not match (1).
int qn_wildcmp_gb18030(const CHARSET_INFO* cs, const char* text, const char* text_end,
                       const char* pattern, const char* pattern_end, int escape, int one, int many);

#endif  // CHARSET_CJK_GB18030_OPS_H_
