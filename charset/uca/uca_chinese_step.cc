/*
 * Moves a page's primaries into the Chinese order, in place. Each column's elements are walked
 * once, and implicit pairs are looked up in the pinyin table. A second pass would shift pinyin
 * primaries again, as they start at 0x1C47.
 */
#include "uca/uca_chinese_step.h"

#include <algorithm>

#include "uca/uca_data.h"
#include "uca/uca_han_pages.h"

namespace quarn::charset::uca {

uint32_t zh_han_primary(uint64_t code) {
  const QN_ZH_HAN_WEIGHT* end = qn_zh_han_weights + qn_zh_han_weights_count;
  // The binary search needs the table sorted by ascending code.
  const QN_ZH_HAN_WEIGHT* entry = std::lower_bound(
      qn_zh_han_weights, end, code,
      [](const QN_ZH_HAN_WEIGHT& w, uint64_t wanted) { return w.code < wanted; });
  return entry != end && entry->code == code ? entry->primary : 0;
}

void apply_chinese_step(uint16_t* page) {
  for (unsigned column = 0; column < QN_UCA900_ROW; ++column) {
    const unsigned count = page[column];
    const auto primary = [page, column](unsigned k) -> uint16_t& {
      return page[QN_UCA900_ROW * (1 + 3 * k) + column];
    };
    for (unsigned k = 0; k < count; ++k) {
      const uint16_t w = primary(k);
      if (w >= 0x1C47 && w <= 0x54A3) {
        // 0x1C47 becomes 0xBDC4 and 0x54A3 becomes 0xF620, just below the 0xF621 given for 0xFB00.
        primary(k) = static_cast<uint16_t>(w - 0x1C47 + 0xBDC4);
      } else if (w >= 0xFB40 && w <= 0xFBC1 && k + 1 < count) {
        // An implicit pair: the code point it stands for may have a pinyin primary.
        const uint16_t base = w <= 0xFB7F ? 0xFB40 : w <= 0xFBBF ? 0xFB80 : 0xFBC0;
        // For example, 0xFB41 and 0x9FFF give 1 << 15 | 0x1FFF, which is U+9FFF.
        const uint64_t code = static_cast<uint64_t>(w - base) << 15 | (primary(k + 1) & 0x7FFFu);
        if (const uint32_t pinyin = zh_han_primary(code); pinyin != 0) {
          primary(k) = static_cast<uint16_t>(pinyin);
          primary(k + 1) = 0;
        } else {
          primary(k) = zh_implicit_lead(w);
        }
        // Skips the pair's second primary, which could otherwise be remapped as a lead.
        ++k;
      } else if (w >= 0xFB00) {
        primary(k) = zh_implicit_lead(w);
      }
    }
  }
}

}  // namespace quarn::charset::uca
