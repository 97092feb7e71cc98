// The weight pages of the static collation data, generated at build time from the Default
// Unicode Collation Element Tables of the three versions (charset/tools/gen_uca_data.py); see
// uca_data.h for their layouts. Only the static records of uca_static_data.cc name them.
#ifndef CHARSET_UCA_UCA_PAGES_H_
#define CHARSET_UCA_UCA_PAGES_H_

#include <cstdint>

// Page pointers of a record whose max_char is 0xFFFF, and of one whose max_char is 0x10FFFF.
inline constexpr unsigned QN_UCA_BMP_PAGES = 0x10000 / 256;
inline constexpr unsigned QN_UCA_ALL_PAGES = 0x110000 / 256;

extern const uint8_t qn_uca_400_page_lengths[QN_UCA_BMP_PAGES];
extern const uint16_t* const qn_uca_400_pages[QN_UCA_BMP_PAGES];

extern const uint8_t qn_uca_520_page_lengths[QN_UCA_ALL_PAGES];
extern const uint16_t* const qn_uca_520_pages[QN_UCA_ALL_PAGES];

extern const uint16_t* const qn_uca_900_pages[QN_UCA_ALL_PAGES];

#endif  // CHARSET_UCA_UCA_PAGES_H_
