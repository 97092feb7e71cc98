// The extra parameters of UCA 9.0.0 collations behind CHARSET_INFO::collation_params: script
// reordering, the normalisation of tailorings and upper case first; and the script groups
// whose primary ranges a reordering moves.
#ifndef CHARSET_UCA_UCA_PARAMS_H_
#define CHARSET_UCA_UCA_PARAMS_H_

#include <cstdint>

#include "qn_charset_info.h"

// A script group of the 9.0.0 primary weights.
enum QN_CHAR_GROUP : uint32_t {
  QN_CHAR_GROUP_NONE = 0,
  QN_CHAR_GROUP_CORE = 1,
  QN_CHAR_GROUP_LATIN = 2,
  QN_CHAR_GROUP_CYRILLIC = 3,
  QN_CHAR_GROUP_ARABIC = 4,
  QN_CHAR_GROUP_KANA = 5,
};

// Primaries old_begin..old_end become new_begin..new_end.
struct QN_REORDER_RANGE {
  uint16_t old_begin;
  uint16_t old_end;
  uint16_t new_begin;
  uint16_t new_end;
};

inline constexpr unsigned QN_REORDER_GROUPS = 4;
inline constexpr unsigned QN_REORDER_RANGES = 8;

struct QN_REORDER_PARAMS {
  QN_CHAR_GROUP groups[QN_REORDER_GROUPS];  // in the wanted order; QN_CHAR_GROUP_NONE ends it
  QN_REORDER_RANGE ranges[QN_REORDER_RANGES];
  uint32_t range_count;
  uint16_t max_weight;  // the largest primary that the reordering moves
};

struct QN_COLLATION_PARAMS {
  // Or NULL. The ranges are computed when the library is built and never written.
  const QN_REORDER_PARAMS* reorder;
  // Also tailor every precomposed character whose canonical decomposition holds a tailored
  // character.
  bool normalize;
  uint32_t case_first;  // 0 off, 1 upper case first
};

// A script group and its 9.0.0 primary range.
struct QN_CHAR_GROUP_RANGE {
  QN_CHAR_GROUP group;
  uint16_t begin;
  uint16_t end;
};

// The groups core, Latin, Cyrillic, Arabic and Kana in this order, with their ranges. Each
// range runs from the group's first to its last primary in the 9.0.0 data (Latin from 'a' to
// U+02AD, Cyrillic from U+0430 to U+04CF, Arabic from U+0621 to U+077B, Kana from U+3041 to
// U+3093); the primaries between two ranges belong to other scripts.
inline constexpr unsigned QN_CHAR_GROUP_COUNT = 5;
inline constexpr QN_CHAR_GROUP_RANGE kUcaCharGroups[QN_CHAR_GROUP_COUNT] = {
    {QN_CHAR_GROUP_CORE, 0x0000, 0x1C46},     {QN_CHAR_GROUP_LATIN, 0x1C47, 0x1FB5},
    {QN_CHAR_GROUP_CYRILLIC, 0x2022, 0x21E1}, {QN_CHAR_GROUP_ARABIC, 0x22FD, 0x23D6},
    {QN_CHAR_GROUP_KANA, 0x3D5A, 0x3D8B},
};
extern const QN_CHAR_GROUP_RANGE qn_uca_char_groups[QN_CHAR_GROUP_COUNT];

#endif  // CHARSET_UCA_UCA_PARAMS_H_
