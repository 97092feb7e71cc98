// The compare walk of the double-byte collations that weigh their pairs (big5, gbk, sjis,
// cp932 _ci): both texts are read together; where both start a valid pair the pairs compare
// by their weights, elsewhere one byte of each compares through the collation_map.
#ifndef CHARSET_CJK_PAIR_COMPARE_H_
#define CHARSET_CJK_PAIR_COMPARE_H_

#include <climits>
#include <cstddef>
#include <cstdint>

#include "cjk/cjk_codec.h"
#include "qn_charset_info.h"

namespace quarn::charset {

// A length difference as a compare result; callers test only the sign.
[[nodiscard]] inline int clamped_difference(size_t a, size_t b) {
  if (a >= b) return a - b > INT_MAX ? INT_MAX : static_cast<int>(a - b);
  return b - a > INT_MAX ? -INT_MAX : -static_cast<int>(b - a);
}

// The weight of a pair: a function of its lead and trail byte.
using Pair_weight_fn = uint32_t (*)(uint8_t lead, uint8_t trail);

struct Pair_walk {
  int order;      // the first difference, 0 when there was none
  size_t offset;  // where the walk stopped (the same in both texts)
};

inline Pair_walk walk_pairs(const CHARSET_INFO* cs, Is_mb_char_fn is_pair, Pair_weight_fn weight,
                            const uint8_t* a, size_t alen, const uint8_t* b, size_t blen) {
  const uint8_t* const map = cs->collation_map;
  size_t i = 0;
  while (i < alen && i < blen) {
    if (is_pair(cs, as_chars(a + i), as_chars(a + alen)) == 2 &&
        is_pair(cs, as_chars(b + i), as_chars(b + blen)) == 2) {
      const uint32_t wa = weight(a[i], a[i + 1]);
      const uint32_t wb = weight(b[i], b[i + 1]);
      if (wa != wb) return {wa < wb ? -1 : 1, i};
      i += 2;
      continue;
    }
    if (map[a[i]] != map[b[i]]) return {map[a[i]] - map[b[i]], i};
    ++i;
  }
  return {0, i};
}

inline int compare_pairs(const CHARSET_INFO* cs, Is_mb_char_fn is_pair, Pair_weight_fn weight,
                         const uint8_t* a, size_t alen, const uint8_t* b, size_t blen,
                         bool b_is_prefix) {
  const Pair_walk walk = walk_pairs(cs, is_pair, weight, a, alen, b, blen);
  if (walk.order != 0) return walk.order;
  return clamped_difference(b_is_prefix && blen < alen ? blen : alen, blen);
}

// The sign of a text's tail against spaces, byte by byte: the first byte that is not a space
// decides (below the space, the longer text is the smaller one).
[[nodiscard]] inline int tail_against_spaces(const uint8_t* tail, const uint8_t* tail_end,
                                             bool tail_is_a) {
  for (; tail < tail_end; ++tail) {
    if (*tail != ' ') return (*tail < ' ') == tail_is_a ? -1 : 1;
  }
  return 0;
}

inline int compare_pad_pairs(const CHARSET_INFO* cs, Is_mb_char_fn is_pair, Pair_weight_fn weight,
                             const uint8_t* a, size_t alen, const uint8_t* b, size_t blen) {
  const Pair_walk walk = walk_pairs(cs, is_pair, weight, a, alen, b, blen);
  if (walk.order != 0) return walk.order;
  if (walk.offset < alen) return tail_against_spaces(a + walk.offset, a + alen, true);
  return tail_against_spaces(b + walk.offset, b + blen, false);
}

}  // namespace quarn::charset

#endif  // CHARSET_CJK_PAIR_COMPARE_H_
