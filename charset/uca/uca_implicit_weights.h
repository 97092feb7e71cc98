// Implicit weights: the two primaries that a code point without table weights gets. The
// scanners compute them for code points on absent pages; the static pages already hold them
// for the code points of present pages that the weight tables do not list (unassigned ones
// and CJK Extension A), so that both give the same weights.
#ifndef CHARSET_UCA_UCA_IMPLICIT_WEIGHTS_H_
#define CHARSET_UCA_UCA_IMPLICIT_WEIGHTS_H_

#include <cstdint>

struct QN_UCA_IMPLICIT {
  uint16_t first;   // AAAA: the lead primary, by range
  uint16_t second;  // BBBB: the code point's low bits | 0x8000
};

// Versions 4.0.0 and 5.2.0: (c >> 15) + B with B = 0xFB80 for U+3400..U+4DB5, 0xFB40 for
// U+4E00..U+9FA5 and 0xFBC0 otherwise; then (c & 0x7FFF) | 0x8000. (A code point above the
// data's max_char instead weighs 0xFFFD alone.)
[[nodiscard]] constexpr QN_UCA_IMPLICIT qn_uca_implicit_weights(uint64_t c) {
  const uint64_t base = c >= 0x3400 && c <= 0x4DB5   ? 0xFB80
                        : c >= 0x4E00 && c <= 0x9FA5 ? 0xFB40
                                                     : 0xFBC0;
  return {static_cast<uint16_t>(base + (c >> 15)), static_cast<uint16_t>((c & 0x7FFF) | 0x8000)};
}

// Version 9.0.0 (root order): Tangut U+17000..U+18AFF 0xFB00, (c - 0x17000) | 0x8000;
// otherwise base + (c >> 15), (c & 0x7FFF) | 0x8000 with base 0xFB80 for CJK Extensions A to E,
// 0xFB40 for the unified ideographs U+4E00..U+9FD5 and U+FA0E..U+FA29, 0xFBC0 otherwise. As
// collation elements: [first 0020 0002][second 0000 0000].
[[nodiscard]] constexpr QN_UCA_IMPLICIT qn_uca900_implicit_weights(uint64_t c) {
  if (c >= 0x17000 && c <= 0x18AFF) {
    return {0xFB00, static_cast<uint16_t>((c - 0x17000) | 0x8000)};
  }
  const bool extension = (c >= 0x3400 && c <= 0x4DB5) || (c >= 0x20000 && c <= 0x2A6D6) ||
                         (c >= 0x2A700 && c <= 0x2B734) || (c >= 0x2B740 && c <= 0x2B81D) ||
                         (c >= 0x2B820 && c <= 0x2CEA1);
  const bool core = (c >= 0x4E00 && c <= 0x9FD5) || (c >= 0xFA0E && c <= 0xFA29);
  const uint64_t base = extension ? 0xFB80 : core ? 0xFB40 : 0xFBC0;
  return {static_cast<uint16_t>(base + (c >> 15)), static_cast<uint16_t>((c & 0x7FFF) | 0x8000)};
}

#endif  // CHARSET_UCA_UCA_IMPLICIT_WEIGHTS_H_
