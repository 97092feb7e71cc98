// cp1250_czech_cs: Czech order over cp1250 (charset/language/czech_letters.h), compared in two
// passes: pass 1 the base letters (case aside), pass 2 case and accents (upper case first).
//
// A text's weights are its pass-1 weights followed by its pass-2 weights, with nothing between
// them; no byte weighs 0, and every byte has a (pass 1, pass 2) pair of its own, so that only
// equal bytes weigh alike and the record's collation_map is the identity. Trailing spaces do not
// count in compare_pad and sort keys. Every function is stateless and may run on any number of
// threads.
#ifndef CHARSET_LANGUAGE_CP1250_CZECH_COLLATION_H_
#define CHARSET_LANGUAGE_CP1250_CZECH_COLLATION_H_

#include <cstddef>
#include <cstdint>

#include "qn_charset_info.h"

// The first difference of the two weight sequences (a minus b); a sequence that ends first
// weighs 0 there. With b_is_prefix, a is weighed only as far as b is long.
int qn_compare_cp1250_czech(const CHARSET_INFO* cs, const uint8_t* a, size_t alen, const uint8_t* b,
                            size_t blen, bool b_is_prefix);
// compare of the texts less their trailing spaces.
int qn_compare_pad_cp1250_czech(const CHARSET_INFO* cs, const uint8_t* a, size_t alen,
                                const uint8_t* b, size_t blen);
// The weights of the passes that flags selects (bit 0 pass 1, bit 1 pass 2; neither set selects
// both) of the text less its trailing spaces, as far as the key has room; nchars is not read.
// With qn_sort_key_pad_flag the rest of the key is filled with 0x00 and its whole length
// returned.
size_t qn_make_sort_key_cp1250_czech(const CHARSET_INFO* cs, uint8_t* dst, size_t dstlen,
                                     unsigned nchars, const uint8_t* src, size_t srclen,
                                     unsigned flags);
// Each byte of the pattern's literal prefix as itself in the minimum and in the maximum, where
// c and C become i and I (so that the maximum also covers ch); the minimum is filled with
// spaces, the maximum with 0xFF. The minimum length is the prefix's for a CS_STATE_BINARY
// record, else result_length; the maximum length is result_length. True when the prefix is
// spaces only (or empty): such bounds tell nothing.
bool qn_like_bounds_cp1250_czech(const CHARSET_INFO* cs, const char* pattern, size_t length,
                                 char escape, char one, char many, size_t result_length, char* min,
                                 char* max, size_t* min_length, size_t* max_length);

#endif  // CHARSET_LANGUAGE_CP1250_CZECH_COLLATION_H_
