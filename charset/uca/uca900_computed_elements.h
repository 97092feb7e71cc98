// The 9.0.0 collation elements of a code point whose page the data lacks: a Hangul syllable
// decomposes into the elements of its jamo (from the data's own jamo page, so tailored jamo
// apply), every other code point gets its two implicit elements.
#ifndef CHARSET_UCA_UCA900_COMPUTED_ELEMENTS_H_
#define CHARSET_UCA_UCA900_COMPUTED_ELEMENTS_H_

#include <cstdint>

#include "uca/uca_data.h"
#include "uca/uca_implicit_weights.h"

namespace quarn::charset::uca {

// Elements as (primary, secondary, tertiary) triples; at most three.
inline constexpr unsigned kComputedElements = 3;

[[nodiscard]] inline bool is_hangul_syllable_block(uint64_t c) {
  return c >= 0xAC00 && c <= 0xD7AF;
}

// Writes the elements of c into cells (3 per element) and returns their number. zh_lead maps
// the implicit lead weight (the Chinese collation replaces it); NULL keeps it.
inline unsigned computed_elements(const QN_UCA_DATA* uca, uint64_t c, uint16_t* cells,
                                  uint16_t (*zh_lead)(uint16_t) = nullptr) {
  if (is_hangul_syllable_block(c)) {
    const uint64_t s = c - 0xAC00;
    const uint64_t jamo[3] = {0x1100 + s / 588, 0x1161 + (s % 588) / 28, 0x11A7 + s % 28};
    const unsigned count = s % 28 != 0 ? 3 : 2;
    const uint16_t* page = uca->pages[0x11];
    for (unsigned k = 0; k < count; ++k) {
      for (unsigned level = 0; level < 3; ++level) {
        cells[3 * k + level] = page != nullptr ? qn_uca900_weight(page, jamo[k], 0, level) : 0;
      }
    }
    return count;
  }
  const QN_UCA_IMPLICIT implicit = qn_uca900_implicit_weights(c);
  cells[0] = zh_lead != nullptr ? zh_lead(implicit.first) : implicit.first;
  cells[1] = 0x0020;
  cells[2] = 0x0002;
  cells[3] = implicit.second;
  cells[4] = 0;
  cells[5] = 0;
  return 2;
}

}  // namespace quarn::charset::uca

#endif  // CHARSET_UCA_UCA900_COMPUTED_ELEMENTS_H_
