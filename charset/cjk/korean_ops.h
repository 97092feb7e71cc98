// The Korean charset euckr (the extended EUC-KR of code page 949) and euckr_korean_ci.
//
// qn_charset_ops_euckr and qn_collation_ops_euckr_korean_ci (catalogue/charset_ops_tables.h) are
// made of these functions and the generic multibyte ones. All are stateless and may run on any
// number of threads.
#ifndef CHARSET_CJK_KOREAN_OPS_H_
#define CHARSET_CJK_KOREAN_OPS_H_

#include <cstddef>
#include <cstdint>

#include "qn_charset_info.h"

// Bytes of at most n characters (bytes below 0x80 and the pairs of is_mb_char); *error 1 when
// another byte stopped it.
size_t qn_well_formed_length_euckr(const CHARSET_INFO* cs, const char* begin, const char* end,
                                   size_t n, int* error);
// A pair by is_mb_char gives its code point with 2, or -2 when it has none (the decode range
// ends at C8FE, the last KS X 1001 Hangul row); a lead byte at the end -102; any other byte of
// 0x80 or more 0 (one byte).
int qn_decode_char_euckr(const CHARSET_INFO* cs, uint64_t* code, const uint8_t* p,
                         const uint8_t* end);
// -102 without room for a pair.
int qn_encode_char_euckr(const CHARSET_INFO* cs, uint64_t code, uint8_t* p, uint8_t* end);

#endif  // CHARSET_CJK_KOREAN_OPS_H_
