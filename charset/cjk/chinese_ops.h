// The Chinese double-byte charsets big5, gb2312 and gbk and their _chinese_ci collations.
//
// qn_charset_ops_big5, _gb2312 and _gbk and qn_collation_ops_big5_chinese_ci, _gb2312_chinese_ci
// and _gbk_chinese_ci (catalogue/charset_ops_tables.h) are made of these functions and the
// generic multibyte ones. All are stateless and may run on any number of threads.
#ifndef CHARSET_CJK_CHINESE_OPS_H_
#define CHARSET_CJK_CHINESE_OPS_H_

#include <cstddef>
#include <cstdint>

#include "qn_charset_info.h"

// Bytes of at most n characters (single bytes below 0x80 and the charset's pairs); *error 1
// when a byte of 0x80 or more that starts no pair stopped it.
size_t qn_well_formed_length_big5(const CHARSET_INFO* cs, const char* begin, const char* end,
                                  size_t n, int* error);
size_t qn_well_formed_length_gb2312(const CHARSET_INFO* cs, const char* begin, const char* end,
                                    size_t n, int* error);
size_t qn_well_formed_length_gbk(const CHARSET_INFO* cs, const char* begin, const char* end,
                                 size_t n, int* error);

// A byte below 0x80 is itself; a pair by is_mb_char gives its code point with 2, or -2 when it
// has none; a lead byte alone at the end -102; any other byte of 0x80 or more 0 (one byte).
int qn_decode_char_big5(const CHARSET_INFO* cs, uint64_t* code, const uint8_t* p,
                        const uint8_t* end);
int qn_decode_char_gb2312(const CHARSET_INFO* cs, uint64_t* code, const uint8_t* p,
                          const uint8_t* end);
int qn_decode_char_gbk(const CHARSET_INFO* cs, uint64_t* code, const uint8_t* p,
                       const uint8_t* end);

// A code point below 0x80 is one byte, others the pair of the encode tables (0 when none).
// Without room for a pair big5 answers -101, gb2312 and gbk -102.
int qn_encode_char_big5(const CHARSET_INFO* cs, uint64_t code, uint8_t* p, uint8_t* end);
int qn_encode_char_gb2312(const CHARSET_INFO* cs, uint64_t code, uint8_t* p, uint8_t* end);
int qn_encode_char_gbk(const CHARSET_INFO* cs, uint64_t code, uint8_t* p, uint8_t* end);

// big5_chinese_ci: pairs compare by code, single bytes through the collation_map. The sort key
// writes a pair's stroke-group code, so pairs of one group share a key although they compare
// apart, and second-level pairs key with the first-level group of their stroke count.
int qn_compare_big5(const CHARSET_INFO* cs, const uint8_t* a, size_t alen, const uint8_t* b,
                    size_t blen, bool b_is_prefix);
int qn_compare_pad_big5(const CHARSET_INFO* cs, const uint8_t* a, size_t alen, const uint8_t* b,
                        size_t blen);
size_t qn_make_sort_key_big5(const CHARSET_INFO* cs, uint8_t* dst, size_t dstlen, unsigned nweights,
                             const uint8_t* src, size_t srclen, unsigned flags);

// gbk_chinese_ci: pairs weigh 0x8100 + their rank in qn_gbk_order.
int qn_compare_gbk(const CHARSET_INFO* cs, const uint8_t* a, size_t alen, const uint8_t* b,
                   size_t blen, bool b_is_prefix);
int qn_compare_pad_gbk(const CHARSET_INFO* cs, const uint8_t* a, size_t alen, const uint8_t* b,
                       size_t blen);
size_t qn_make_sort_key_gbk(const CHARSET_INFO* cs, uint8_t* dst, size_t dstlen, unsigned nweights,
                            const uint8_t* src, size_t srclen, unsigned flags);

#endif  // CHARSET_CJK_CHINESE_OPS_H_
