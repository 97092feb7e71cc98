// Compare of two texts through their weight sequences, shared by the collations that weigh a
// text in several passes.
//
// A Sequence is made from (const uint8_t* text, size_t length) and gives its weights through
// uint8_t next(): 0 once the text is done (and from then on), never 0 before.
#ifndef CHARSET_LANGUAGE_WEIGHT_SEQUENCE_COMPARE_H_
#define CHARSET_LANGUAGE_WEIGHT_SEQUENCE_COMPARE_H_

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "qn_charset_info.h"
#include "single_byte/charset_8bit.h"

namespace quarn::charset {

// The first difference of the two sequences (a minus b); with b_is_prefix, a is weighed only as
// far as b is long.
template <typename Sequence>
int compare_weight_sequences(const uint8_t* a, size_t alen, const uint8_t* b, size_t blen,
                             bool b_is_prefix) {
  Sequence x(a, b_is_prefix ? std::min(alen, blen) : alen);
  Sequence y(b, blen);
  for (;;) {
    const uint8_t wa = x.next();
    const uint8_t wb = y.next();
    if (wa != wb || wa == 0) return wa - wb;
  }
}

// The same over the texts less their trailing spaces.
template <typename Sequence>
int compare_weight_sequences_padded(const CHARSET_INFO* cs, const uint8_t* a, size_t alen,
                                    const uint8_t* b, size_t blen) {
  alen = qn_length_without_trailing_spaces_8bit(cs, reinterpret_cast<const char*>(a), alen);
  blen = qn_length_without_trailing_spaces_8bit(cs, reinterpret_cast<const char*>(b), blen);
  return compare_weight_sequences<Sequence>(a, alen, b, blen, false);
}

}  // namespace quarn::charset

#endif  // CHARSET_LANGUAGE_WEIGHT_SEQUENCE_COMPARE_H_
