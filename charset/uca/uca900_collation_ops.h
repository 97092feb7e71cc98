// Compare, sort key and hash of the 9.0.0 collations, over the weight stream of
// uca/uca900_scanner.h. The collations are NO PAD; every function is reentrant, never fails and
// never allocates.
#ifndef CHARSET_UCA_UCA900_COLLATION_OPS_H_
#define CHARSET_UCA_UCA900_COLLATION_OPS_H_

#include <cstddef>
#include <cstdint>

#include "qn_charset_info.h"

int qn_compare_uca900(const CHARSET_INFO* cs, const uint8_t* a, size_t alen, const uint8_t* b,
                      size_t blen, bool b_is_prefix);
int qn_compare_pad_uca900(const CHARSET_INFO* cs, const uint8_t* a, size_t alen, const uint8_t* b,
                          size_t blen);
// Level after level, each weight as two bytes (high first), 00 00 between levels; cut at a
// weight boundary when dst is too short. nchars is not read.
size_t qn_make_sort_key_uca900(const CHARSET_INFO* cs, uint8_t* dst, size_t dstlen,
                               unsigned nchars, const uint8_t* src, size_t srclen, unsigned flags);
// Room for the key of a text of length bytes.
size_t qn_sort_key_length_uca900(const CHARSET_INFO* cs, size_t length);
// 64-bit FNV-1a over the 16-bit weights and separators, into *nr1; nr2 is not used.
void qn_hash_uca900(const CHARSET_INFO* cs, const uint8_t* key, size_t length, uint64_t* nr1,
                    uint64_t* nr2);

#endif  // CHARSET_UCA_UCA900_COLLATION_OPS_H_
