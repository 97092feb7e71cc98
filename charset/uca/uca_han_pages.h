// The Han weights of the Japanese and Chinese 9.0.0 collations, generated at build time from
// the CLDR orders by charset/tools/gen_uca_han_pages.py (constant; 9.0.0 page layout).
#ifndef CHARSET_UCA_UCA_HAN_PAGES_H_
#define CHARSET_UCA_UCA_HAN_PAGES_H_

#include <cstddef>
#include <cstdint>

// Pages 4E..9F in the Japanese order (index page - kJaHanFirstPage).
inline constexpr unsigned kJaHanFirstPage = 0x4E;
inline constexpr unsigned kJaHanPageCount = 0x9F - 0x4E + 1;
extern const uint16_t* const qn_ja_han_pages[kJaHanPageCount];

// Pages 2E..2CE of the Chinese collation, NULL where the pinyin order has no character.
inline constexpr unsigned kZhHanFirstPage = 0x2E;
inline constexpr unsigned kZhHanPageCount = 0x2CE - 0x2E + 1;
extern const uint16_t* const qn_zh_han_pages[kZhHanPageCount];

// The Chinese primary of each character of the pinyin order, sorted by code point.
struct QN_ZH_HAN_WEIGHT {
  uint32_t code;
  uint32_t primary;
};
extern const QN_ZH_HAN_WEIGHT qn_zh_han_weights[];
extern const size_t qn_zh_han_weights_count;

#endif  // CHARSET_UCA_UCA_HAN_PAGES_H_
