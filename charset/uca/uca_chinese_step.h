// The weights of the Chinese 9.0.0 collation: Han characters with a pinyin reading take the
// primaries from 0x1C47 on, the script primaries 0x1C47..0x54A3 move above them, and the
// implicit weights of the other code points move below the scripts' new place.
#ifndef CHARSET_UCA_UCA_CHINESE_STEP_H_
#define CHARSET_UCA_UCA_CHINESE_STEP_H_

#include <cstdint>

namespace quarn::charset::uca {

// The primary that replaces an implicit lead weight (and every other primary from 0xFB00 on).
[[nodiscard]] constexpr uint16_t zh_implicit_lead(uint16_t lead) {
  switch (lead) {
    case 0xFB00:
      return 0xF621;
    case 0xFB40:
      return 0xBDBF;
    case 0xFB41:
      return 0xBDC0;
    case 0xFB80:
      return 0xBDC1;
    case 0xFB84:
      return 0xBDC2;
    case 0xFB85:
      return 0xBDC3;
    default:
      return static_cast<uint16_t>(lead + 0xFA62);
  }
}

// The pinyin primary of a Han character, or 0 when it has none.
[[nodiscard]] uint32_t zh_han_primary(uint64_t code);

// Rewrites the primaries of every code point of a 9.0.0 page in place.
void apply_chinese_step(uint16_t* page);

}  // namespace quarn::charset::uca

#endif  // CHARSET_UCA_UCA_CHINESE_STEP_H_
