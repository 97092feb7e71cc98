// utf8mb4_0900_bin: code-point order without weights. UTF-8 byte order is code-point order, so
// every operation works on the bytes; the collation is NO PAD.
#include <algorithm>
#include <cstring>

#include "binary/binary_ops.h"
#include "catalogue/charset_ops_tables.h"
#include "multibyte/mb_ops.h"
#include "qn_string_ops.h"
#include "single_byte/collation_8bit.h"
#include "uca/uca_collation_ops.h"

int qn_compare_pad_utf8mb4_0900_bin(const CHARSET_INFO* cs, const uint8_t* s, size_t slen,
                                    const uint8_t* t, size_t tlen) {
  return qn_compare_mb_bin(cs, s, slen, t, tlen, false);
}

// The key is the text's own bytes, so the weight count is ignored and a short buffer may cut a
// character in the middle.
size_t qn_make_sort_key_utf8mb4_0900_bin(const CHARSET_INFO*, uint8_t* dst, size_t dstlen,
                                         unsigned, const uint8_t* src, size_t srclen,
                                         unsigned flags) {
  const size_t copied = std::min(dstlen, srclen);
  if (copied != 0) std::memcpy(dst, src, copied);
  // Three bytes of text in a buffer of 10 return 3 here; with the pad flag, seven zeros follow and
  // 10 is returned.
  if ((flags & qn_sort_key_pad_flag) == 0) return copied;
  // Zero is the lowest byte, so a padded "a" still sorts before "a" and a tab, which padding with
  // spaces would reverse.
  if (dstlen != copied) std::memset(dst + copied, 0, dstlen - copied);
  return dstlen;
}

extern const QN_COLLATION_OPS qn_collation_ops_utf8mb4_0900_bin = {
    nullptr,
    nullptr,
    &qn_compare_mb_bin,
    &qn_compare_pad_utf8mb4_0900_bin,
    &qn_make_sort_key_utf8mb4_0900_bin,
    &qn_sort_key_length_simple,
    &qn_like_bounds_mb,
    &qn_wildcmp_mb_bin,
    &qn_compare_nocase_cstr_mb_bin,
    &qn_find_substring_mb,
    &qn_hash_mb_bin,
    &qn_can_propagate_always,
};
