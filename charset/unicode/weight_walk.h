// The comparison loop that the Unicode general and _bin collations share: both texts are read
// a character at a time while their weights are equal.
//
// A Reader provides
//   int next(const uint8_t* p, const uint8_t* end, uint64_t* weight) const;
//       // bytes of the character at p (> 0) and its weight, or 0 where no character reads
//   int undecided(const uint8_t* a, const uint8_t* a_end, const uint8_t* b,
//                 const uint8_t* b_end) const;
//       // the result where either side does not read (both sides hold a byte at least)
// Rest_decides gives the usual undecided: a byte comparison of both remainders.
#ifndef CHARSET_UNICODE_WEIGHT_WALK_H_
#define CHARSET_UNICODE_WEIGHT_WALK_H_

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace quarn::charset {

[[nodiscard]] inline int clamped(ptrdiff_t value) {
  return static_cast<int>(std::clamp<ptrdiff_t>(value, INT_MIN, INT_MAX));
}

struct Rest_decides {
  // memcmp over the shorter remainder, then the remaining lengths.
  [[nodiscard]] int undecided(const uint8_t* a, const uint8_t* a_end, const uint8_t* b,
                              const uint8_t* b_end) const {
    const ptrdiff_t a_left = a_end - a;
    const ptrdiff_t b_left = b_end - b;
    const size_t common = static_cast<size_t>(std::min(a_left, b_left));
    const int order = common == 0 ? 0 : std::memcmp(a, b, common);
    return order != 0 ? order : clamped(a_left - b_left);
  }
};

// True with *result when a difference or a character that does not read decided; false when a
// side was used up (a and b then point after the common part).
template <typename Reader>
bool walk_equal_weights(const Reader& reader, const uint8_t*& a, const uint8_t* a_end,
                        const uint8_t*& b, const uint8_t* b_end, int* result) {
  while (a < a_end && b < b_end) {
    uint64_t a_weight = 0;
    uint64_t b_weight = 0;
    const int a_used = reader.next(a, a_end, &a_weight);
    const int b_used = reader.next(b, b_end, &b_weight);
    if (a_used <= 0 || b_used <= 0) {
      *result = reader.undecided(a, a_end, b, b_end);
      return true;
    }
    if (a_weight != b_weight) {
      *result = a_weight > b_weight ? 1 : -1;
      return true;
    }
    a += a_used;
    b += b_used;
  }
  return false;
}

// compare: empty texts by their lengths; then the walk; a used-up side by the remaining
// lengths, or with b_is_prefix by b's remaining length alone (0 once b is used up).
template <typename Reader>
int compare_weights(const Reader& reader, const uint8_t* a, size_t alen, const uint8_t* b,
                    size_t blen, bool b_is_prefix) {
  if (alen == 0 || blen == 0) {
    return b_is_prefix ? -clamped(static_cast<ptrdiff_t>(blen))
                       : clamped(static_cast<ptrdiff_t>(alen) - static_cast<ptrdiff_t>(blen));
  }
  const uint8_t* const a_end = a + alen;
  const uint8_t* const b_end = b + blen;
  int result = 0;
  if (walk_equal_weights(reader, a, a_end, b, b_end, &result)) return result;
  return b_is_prefix ? -clamped(b_end - b) : clamped((a_end - a) - (b_end - b));
}

}  // namespace quarn::charset

#endif  // CHARSET_UNICODE_WEIGHT_WALK_H_
