// latin1_german2_ci: German phone-book order over latin1. Ä, Ö and Ü weigh as A, O and U
// followed by E, and ß as S followed by S; accented letters weigh as their base letter and
// case does not count.
//
// Compare, sort key and hash follow these two-weight expansions. LIKE matching and substring
// search go through the record's collation_map, one weight per byte, in which Ä, Ö, Ü and ß
// weigh apart (so they do not match AE, OE, UE and SS there); texts equal under the collation
// therefore cannot stand for each other (can_propagate is never). Every function is stateless
// and may run on any number of threads.
#ifndef CHARSET_LANGUAGE_GERMAN2_COLLATION_H_
#define CHARSET_LANGUAGE_GERMAN2_COLLATION_H_

#include <cstddef>
#include <cstdint>

#include "qn_charset_info.h"

// The collation_map of the record (qn_collation_ops_latin1_german2_ci's record).
extern const uint8_t qn_collation_map_latin1_german2_ci[256];

// The first difference of the two weight streams; then the longer stream is greater, unless
// b_is_prefix is set and b's stream ended first (0).
int qn_compare_german2(const CHARSET_INFO* cs, const uint8_t* a, size_t alen, const uint8_t* b,
                       size_t blen, bool b_is_prefix);
// As compare; a text whose bytes ended while the other still owes the second weight of its
// last letter is the smaller one, else the unused bytes of the longer text decide against
// spaces, as raw bytes (a byte below 0x20 makes the longer text the smaller one).
int qn_compare_pad_german2(const CHARSET_INFO* cs, const uint8_t* a, size_t alen, const uint8_t* b,
                           size_t blen);
// The weights of the first nchars bytes (a letter that expands writes both of its weights
// while there is room), finished by qn_sort_key_pad.
size_t qn_make_sort_key_german2(const CHARSET_INFO* cs, uint8_t* dst, size_t dstlen,
                                unsigned nchars, const uint8_t* src, size_t srclen, unsigned flags);
// Folds the weight stream of the text less its trailing spaces, so that Ä hashes as AE.
void qn_hash_german2(const CHARSET_INFO* cs, const uint8_t* key, size_t length, uint64_t* nr1,
                     uint64_t* nr2);

#endif  // CHARSET_LANGUAGE_GERMAN2_COLLATION_H_
