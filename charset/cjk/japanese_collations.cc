// sjis_japanese_ci and cp932_japanese_ci, and the four Japanese _ci collation tables (ujis's
// and eucjpms's order byte by byte, so their characters order by code).
#include "catalogue/char_length.h"
#include "catalogue/charset_ops_tables.h"
#include "cjk/cjk_collation_ops.h"
#include "cjk/japanese_ops.h"
#include "cjk/pair_compare.h"

namespace {

// The lead byte fills the high half, so pairs order by lead and then by trail: 82 A0 gives 0x82A0,
// which sorts below 83 40 (0x8340).
uint32_t pair_code(uint8_t lead, uint8_t trail) { return static_cast<uint32_t>(lead) << 8 | trail; }

}  // namespace

// A pair is weighed whole only where both texts hold a valid one at the same offset, so the
// collation_map never folds the trail bytes of two such pairs. After an equal walk the shorter
// text is smaller, unless b_is_prefix is set and b is the shorter.
int qn_compare_sjis(const CHARSET_INFO* cs, const uint8_t* a, size_t alen, const uint8_t* b,
                    size_t blen, bool b_is_prefix) {
  return quarn::charset::compare_pairs(cs, &qn_is_mb_char_sjis, &pair_code, a, alen, b, blen,
                                       b_is_prefix);
}

// After an equal walk the longer text's tail is compared with spaces by raw byte, not through the
// collation_map: "ab" equals "ab  ", but "ab" followed by a tab sorts below "ab".
int qn_compare_pad_sjis(const CHARSET_INFO* cs, const uint8_t* a, size_t alen, const uint8_t* b,
                        size_t blen) {
  return quarn::charset::compare_pad_pairs(cs, &qn_is_mb_char_sjis, &pair_code, a, alen, b, blen);
}

int qn_compare_cp932(const CHARSET_INFO* cs, const uint8_t* a, size_t alen, const uint8_t* b,
                     size_t blen, bool b_is_prefix) {
  return quarn::charset::compare_pairs(cs, &qn_is_mb_char_cp932, &pair_code, a, alen, b, blen,
                                       b_is_prefix);
}

int qn_compare_pad_cp932(const CHARSET_INFO* cs, const uint8_t* a, size_t alen, const uint8_t* b,
                         size_t blen) {
  return quarn::charset::compare_pad_pairs(cs, &qn_is_mb_char_cp932, &pair_code, a, alen, b, blen);
}

constinit const QN_COLLATION_OPS qn_collation_ops_sjis_japanese_ci =
    quarn::charset::cjk_ci_collation_ops({&qn_compare_sjis, &qn_compare_pad_sjis,
                                          &qn_make_sort_key_mb, &qn_compare_nocase_cstr_8bit});
constinit const QN_COLLATION_OPS qn_collation_ops_cp932_japanese_ci =
    quarn::charset::cjk_ci_collation_ops({&qn_compare_cp932, &qn_compare_pad_cp932,
                                          &qn_make_sort_key_mb, &qn_compare_nocase_cstr_8bit});
// In EUC-JP every byte of a multibyte character is 0x80 or more, so a bytewise compare cannot take
// a trail byte for an ASCII letter. Shift-JIS trail bytes start at 0x40, hence the pair walk
// above.
constinit const QN_COLLATION_OPS qn_collation_ops_ujis_japanese_ci =
    quarn::charset::cjk_ci_collation_ops(
        {&qn_compare_8bit, &qn_compare_pad_8bit, &qn_make_sort_key_mb, &qn_compare_nocase_cstr_mb});
constinit const QN_COLLATION_OPS qn_collation_ops_eucjpms_japanese_ci =
    quarn::charset::cjk_ci_collation_ops(
        {&qn_compare_8bit, &qn_compare_pad_8bit, &qn_make_sort_key_mb, &qn_compare_nocase_cstr_mb});
