// The simple collations of the single-byte charsets: one weight per byte from the record's
// collation_map, compared byte by byte, PAD SPACE.
//
// qn_collation_ops_8bit_simple (catalogue/charset_ops_tables.h) is made of these functions.
// Other collations reuse the sort-key padding, the hash step, sort_key_length, can_propagate,
// find_substring and compare_nocase_cstr. Every function but the init is stateless and may run
// on any thread once the record is initialised.
#ifndef CHARSET_SINGLE_BYTE_COLLATION_8BIT_H_
#define CHARSET_SINGLE_BYTE_COLLATION_8BIT_H_

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "qn_charset_info.h"

// max_sort_code becomes the lowest byte of the greatest weight and min_sort_code the lowest
// byte of the smallest (the byte a field named before keeps it when its weight is already the
// greatest or smallest); a field is written only when it changes.
// True (failure) for a record without collation_map, whose other operations would read none.
bool qn_collation_init_8bit(CHARSET_INFO* cs, QN_CHARSET_LOADER* loader, QN_CHARSET_ERRMSG* errmsg);

// The first weight difference (a minus b) over the shorter length; then the longer text is
// greater (1 or -1), unless b_is_prefix is set and b is the shorter one (0).
int qn_compare_8bit(const CHARSET_INFO* cs, const uint8_t* a, size_t alen, const uint8_t* b,
                    size_t blen, bool b_is_prefix);
// As compare over the shorter length; then the longer text's tail against the weight of the
// space: the first tail byte that weighs otherwise decides (below the space: the longer text is
// the smaller one).
int qn_compare_pad_8bit(const CHARSET_INFO* cs, const uint8_t* a, size_t alen, const uint8_t* b,
                        size_t blen);

// How many leading bytes two texts share, found a word at a time. Equal bytes weigh alike
// in every collation without contractions, so a comparison may begin after them and give
// the very result it gives from the start.
inline size_t qn_common_prefix_length(const uint8_t* a, const uint8_t* b, size_t length) {
  size_t i = 0;
  // Blocks the compiler compares in vector registers, then words.
  while (i + 32 <= length && std::memcmp(a + i, b + i, 32) == 0) i += 32;
  for (; i + 8 <= length; i += 8) {
    uint64_t x;
    uint64_t y;
    std::memcpy(&x, a + i, 8);
    std::memcpy(&y, b + i, 8);
    // The lowest differing byte of the little-endian words is the first in the texts.
    if (x != y) return i + static_cast<size_t>(__builtin_ctzll(x ^ y) >> 3);
  }
  while (i < length && a[i] == b[i]) ++i;
  return i;
}

// The weights of the first min(nchars, dstlen, srclen) bytes, padded as qn_sort_key_pad pads
// but with the weight of the pad character, so that a text and the text with trailing spaces
// get one key.
size_t qn_make_sort_key_8bit(const CHARSET_INFO* cs, uint8_t* dst, size_t dstlen, unsigned nchars,
                             const uint8_t* src, size_t srclen, unsigned flags);
// Finishes a sort key whose bytes run from key to pos (end is the end of its buffer): while
// characters are owed, min(owed * min_char_bytes, room) bytes of pad_char_code through the
// record's fill slot; with qn_sort_key_pad_flag in flags the rest of the buffer as well.
// Returns the key's length.
size_t qn_sort_key_pad(const CHARSET_INFO* cs, uint8_t* key, uint8_t* pos, uint8_t* end,
                       size_t owed, unsigned flags);
// length times sort_key_multiplier (0 counting as 1).
size_t qn_sort_key_length_simple(const CHARSET_INFO* cs, size_t length);

// One step of the hash that every simple and multibyte collation shares: folds a weight into
// the caller's two accumulators (unsigned 64-bit, wrapping).
inline void qn_hash_step(uint64_t& nr1, uint64_t& nr2, uint64_t weight) {
  nr1 ^= (((nr1 & 63) + nr2) * weight) + (nr1 << 8);
  nr2 += 3;
}
// Folds the weights of the text less its trailing 0x20 bytes (a text of spaces only leaves
// the accumulators as they are).
void qn_hash_8bit(const CHARSET_INFO* cs, const uint8_t* key, size_t length, uint64_t* nr1,
                  uint64_t* nr2);

// The difference of the first unequal bytes after upper_map (0 when both end together).
int qn_compare_nocase_cstr_8bit(const CHARSET_INFO* cs, const char* a, const char* b);

// 1 and *match (when not NULL) = {offset, offset} at the first position where the needle's
// bytes weigh as the text's; an empty needle is found at 0; 0 when not found.
unsigned qn_find_substring_8bit(const CHARSET_INFO* cs, const char* text, size_t length,
                                const char* needle, size_t needle_length, QN_SUBSTRING_MATCH* match,
                                unsigned match_count);

// LIKE matching with characters equal when they weigh the same; escape, one and many are
// compared as bytes. 0 match, 1 no match, -1 no match at any later start either (also when
// the recursion is refused: records/wildcard_depth.h).
int qn_wildcmp_8bit(const CHARSET_INFO* cs, const char* text, const char* text_end,
                    const char* pattern, const char* pattern_end, int escape, int one, int many);

// The smallest and largest texts of result_length bytes that the pattern's fixed prefix can
// match: a one wildcard gives the min_sort_code and max_sort_code bytes, a many wildcard fills
// the rest so (the minimum length being the prefix's for a NO PAD record, else the
// whole length); a pattern that ends first is padded with spaces and both lengths are its
// bytes. Always false (the bounds describe the pattern).
bool qn_like_bounds_simple(const CHARSET_INFO* cs, const char* pattern, size_t length, char escape,
                           char one, char many, size_t result_length, char* min, char* max,
                           size_t* min_length, size_t* max_length);
// As qn_like_bounds_simple, but a pattern byte (escaped or not) for which ends_prefix answers
// true ends the fixed prefix as a many wildcard does: for collations that weigh such a byte
// with what follows it.
bool qn_like_bounds_simple_until(const CHARSET_INFO* cs, const char* pattern, size_t length,
                                 char escape, char one, char many, size_t result_length, char* min,
                                 char* max, size_t* min_length, size_t* max_length,
                                 bool (*ends_prefix)(unsigned char byte));

bool qn_can_propagate_always(const CHARSET_INFO* cs, const uint8_t* text, size_t length);
bool qn_can_propagate_never(const CHARSET_INFO* cs, const uint8_t* text, size_t length);

#endif  // CHARSET_SINGLE_BYTE_COLLATION_8BIT_H_
