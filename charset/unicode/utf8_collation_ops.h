// The collation table of the utf8mb3 general collations as a constant expression, for the
// tables made from it (filename uses it as it stands).
#ifndef CHARSET_UNICODE_UTF8_COLLATION_OPS_H_
#define CHARSET_UNICODE_UTF8_COLLATION_OPS_H_

#include "multibyte/mb_ops.h"
#include "single_byte/collation_8bit.h"
#include "unicode/unicode_engines.h"
#include "unicode/utf8_ops.h"

constexpr QN_COLLATION_OPS utf8mb3_general_collation_ops() {
  return {
      nullptr,
      nullptr,
      &qn_compare_utf8mb3_general,
      &qn_compare_pad_utf8mb3_general,
      &qn_make_sort_key_unicode,
      &qn_sort_key_length_utf8mb3_general,
      &qn_like_bounds_mb,
      &qn_wildcmp_utf8mb3_general,
      &qn_compare_nocase_cstr_utf8mb3_general,
      &qn_find_substring_mb,
      &qn_hash_utf8mb3_general,
      &qn_can_propagate_never,
  };
}

#endif  // CHARSET_UNICODE_UTF8_COLLATION_OPS_H_
