// tis620_thai_ci: Thai order over tis620. Texts are compared in a sortable form
// (qn_thai_sortable) in which a leading vowel follows its consonant, tone marks move to the end
// of the text and ASCII letters are lower case; the forms are then compared as bytes, over
// their whole length (NUL is a byte like any other).
//
// Compare, compare_pad and hash write the forms of their texts into scratch memory: on the stack
// while the forms fit in 80 bytes, else in a block from str_malloc_hook (whose default ends the
// process when memory runs out), released through str_free_hook. Every function is stateless and
// may run on any number of threads.
#ifndef CHARSET_LANGUAGE_THAI_COLLATION_H_
#define CHARSET_LANGUAGE_THAI_COLLATION_H_

#include <cstddef>
#include <cstdint>

#include "qn_charset_info.h"

// Rewrites text in place into its sortable form, of the same length. Walking the text with a
// bias that starts at 248 and drops by 8 at each ASCII byte and each consonant (0xA1-0xCE):
// an ASCII byte becomes its lower-case form (the record's lower_map); a leading vowel
// (0xE0-0xE4) followed by a consonant changes places with it; a tone mark (0xE7-0xEC) is taken
// out, the rest of the text moving up a byte, and the last byte becomes the bias plus the mark's
// level less 8 (levels 10, 11, 12, 13, 14 and 9 for 0xE7 to 0xEC), so that tone marks weigh after
// every letter and a mark nearer the start weighs more. The walk ends before the weights it has
// written at the end. A text longer than 80 bytes is copied into a block from str_malloc_hook
// first.
void qn_thai_sortable(const CHARSET_INFO* cs, uint8_t* text, size_t length);

// The sortable forms as bytes, then the longer form is greater; with b_is_prefix, a is cut to
// b's length first (when longer).
int qn_compare_thai(const CHARSET_INFO* cs, const uint8_t* a, size_t alen, const uint8_t* b,
                    size_t blen, bool b_is_prefix);
// The sortable forms as bytes; the rest of the longer form against spaces (a byte below 0x20
// makes it the smaller one).
int qn_compare_pad_thai(const CHARSET_INFO* cs, const uint8_t* a, size_t alen, const uint8_t* b,
                        size_t blen);
// The sortable form of the first min(srclen, dstlen) bytes, of which the first nchars are kept,
// finished by qn_sort_key_pad. dst may be src.
size_t qn_make_sort_key_thai(const CHARSET_INFO* cs, uint8_t* dst, size_t dstlen, unsigned nchars,
                             const uint8_t* src, size_t srclen, unsigned flags);
// As qn_like_bounds_simple, but the fixed prefix ends before a leading vowel, which sorts after
// the consonant that follows it.
bool qn_like_bounds_thai(const CHARSET_INFO* cs, const char* pattern, size_t length, char escape,
                         char one, char many, size_t result_length, char* min, char* max,
                         size_t* min_length, size_t* max_length);
// Folds the collation_map weights of the sortable form less its trailing spaces, so that texts
// equal under compare_pad hash equal.
void qn_hash_thai(const CHARSET_INFO* cs, const uint8_t* key, size_t length, uint64_t* nr1,
                  uint64_t* nr2);

#endif  // CHARSET_LANGUAGE_THAI_COLLATION_H_
