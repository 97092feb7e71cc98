// The shape of the _ci collation tables of the double-byte and EUC charsets (big5, gb2312, gbk,
// sjis, cp932, ujis, eucjpms, euckr): the generic multibyte LIKE, substring search and bounds,
// the byte-wise hash through the collation_map, and the charset's own compare, padded compare,
// sort key and case-insensitive compare.
#ifndef CHARSET_CJK_CJK_COLLATION_OPS_H_
#define CHARSET_CJK_CJK_COLLATION_OPS_H_

#include "multibyte/mb_ops.h"
#include "qn_charset_info.h"
#include "single_byte/collation_8bit.h"

namespace quarn::charset {

struct Cjk_collation_slots {
  decltype(QN_COLLATION_OPS::compare) compare;
  decltype(QN_COLLATION_OPS::compare_pad) compare_pad;
  decltype(QN_COLLATION_OPS::make_sort_key) make_sort_key;
  decltype(QN_COLLATION_OPS::compare_nocase_cstr) compare_nocase_cstr;
};

constexpr QN_COLLATION_OPS cjk_ci_collation_ops(const Cjk_collation_slots& slots) {
  return {
      nullptr,
      nullptr,
      slots.compare,
      slots.compare_pad,
      slots.make_sort_key,
      &qn_sort_key_length_simple,
      &qn_like_bounds_mb,
      &qn_wildcmp_mb,
      slots.compare_nocase_cstr,
      &qn_find_substring_mb,
      &qn_hash_8bit,
      &qn_can_propagate_always,
  };
}

}  // namespace quarn::charset

#endif  // CHARSET_CJK_CJK_COLLATION_OPS_H_
