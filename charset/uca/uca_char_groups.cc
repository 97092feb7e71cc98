#include "uca/uca_params.h"

// Each range runs from the group's first to its last primary in the 9.0.0 data (Latin from
// 'a' to U+02AD, Cyrillic from U+0430 to U+04CF, Arabic from U+0621 to U+077B, Kana from
// U+3041 to U+3093); the primaries between two ranges belong to other scripts.
extern const QN_CHAR_GROUP_RANGE qn_uca_char_groups[QN_CHAR_GROUP_COUNT] = {
    {QN_CHAR_GROUP_CORE, 0x0000, 0x1C46},     {QN_CHAR_GROUP_LATIN, 0x1C47, 0x1FB5},
    {QN_CHAR_GROUP_CYRILLIC, 0x2022, 0x21E1}, {QN_CHAR_GROUP_ARABIC, 0x22FD, 0x23D6},
    {QN_CHAR_GROUP_KANA, 0x3D5A, 0x3D8B},
};
