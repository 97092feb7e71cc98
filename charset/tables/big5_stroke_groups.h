// The stroke-count groups of big5_chinese_ci's sort keys: every big5 pair belongs to a group,
// named by the group's first code, and all pairs of one group share one key.
#ifndef CHARSET_TABLES_BIG5_STROKE_GROUPS_H_
#define CHARSET_TABLES_BIG5_STROKE_GROUPS_H_

#include <cstdint>

namespace quarn::charset {

// The group code of a big5 pair (first byte high): the first code of its stroke-count group,
// A140 for a pair in no group.
[[nodiscard]] uint16_t big5_stroke_group(uint16_t code);

}  // namespace quarn::charset

#endif  // CHARSET_TABLES_BIG5_STROKE_GROUPS_H_
