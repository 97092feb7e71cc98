// latin2_czech_cs: Czech order over latin2 (charset/language/czech_letters.h), compared in four
// passes: base letters, then accents, then case, then every character.
//
// Each pass weighs the text through its own table; a byte that weighs 0 in a pass is ignored
// there (punctuation and control bytes are ignored in passes 0 to 2), tab and space weigh 2
// (only the space in pass 3), and a run of spaces at the end does not count. Passes 0 and 1
// take the text a word at a time: each word is weighed at pass 0 and then at pass 1 before the
// next word starts. A pass ends with the value 1, the last with 0; sort keys are these values.
// Every byte but the space has a pass-3 weight of its own, except the C1 control bytes 0x80 to
// 0x86, which share one (a pass table has 252 free weights for 255 bytes); the record's
// collation_map, through which hash and substring search weigh bytes, gives them one weight
// too, so that texts equal under the collation hash equal. Every function is stateless and
// may run on any number of threads.
#ifndef CHARSET_LANGUAGE_LATIN2_CZECH_COLLATION_H_
#define CHARSET_LANGUAGE_LATIN2_CZECH_COLLATION_H_

#include <cstddef>
#include <cstdint>

#include "qn_charset_info.h"

// The collation_map of the record: each byte's pass-3 weight (c and C as the letters alone).
extern const uint8_t qn_collation_map_latin2_czech_cs[256];

// The first difference of the two texts' weight sequences (a minus b); with b_is_prefix, a is
// weighed only as far as b is long.
int qn_compare_czech(const CHARSET_INFO* cs, const uint8_t* a, size_t alen, const uint8_t* b,
                     size_t blen, bool b_is_prefix);
// compare of the texts less their trailing spaces.
int qn_compare_pad_czech(const CHARSET_INFO* cs, const uint8_t* a, size_t alen, const uint8_t* b,
                         size_t blen);
// The weight sequence of the passes that flags & 0xF selects (bit k for pass k; none set
// selects all four), end-of-pass values and the final 0 included, as far as the key has room.
// nchars is not read. With qn_sort_key_pad_flag the rest of the key is filled with 0x20 and its
// whole length returned.
size_t qn_make_sort_key_czech(const CHARSET_INFO* cs, uint8_t* dst, size_t dstlen, unsigned nchars,
                              const uint8_t* src, size_t srclen, unsigned flags);
// 4 * length + 4: four passes of one value per byte at most, and their end values.
size_t qn_sort_key_length_czech(const CHARSET_INFO* cs, size_t length);
// Copies the pattern's literal prefix to both bounds, skipping bytes that pass 0 ignores and
// stopping at a wildcard, a space or a c (which may begin ch); the minimum is filled with
// spaces, the maximum with '9'. The minimum length is the prefix's for a CS_STATE_BINARY record,
// else result_length; the maximum length is result_length. Always false.
bool qn_like_bounds_czech(const CHARSET_INFO* cs, const char* pattern, size_t length, char escape,
                          char one, char many, size_t result_length, char* min, char* max,
                          size_t* min_length, size_t* max_length);

#endif  // CHARSET_LANGUAGE_LATIN2_CZECH_COLLATION_H_
