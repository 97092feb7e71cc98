// The operation tables of the 4.0.0 and 5.2.0 collations of the Unicode charsets.
#include "catalogue/charset_ops_tables.h"
#include "multibyte/mb_ops.h"
#include "single_byte/collation_8bit.h"
#include "uca/uca_collation_ops.h"
#include "uca/uca_tailoring.h"

// Entries are positional, so each must stay in the place of its QN_COLLATION_OPS member. Of the
// tables here, this one alone takes its LIKE bounds from the multibyte form and fills the C-string
// compare slot.
extern const QN_COLLATION_OPS qn_collation_ops_uca_utf8 = {
    &qn_uca_collation_init,
    &qn_uca_collation_uninit,
    &qn_compare_uca,
    &qn_compare_pad_uca,
    &qn_make_sort_key_uca,
    &qn_sort_key_length_simple,
    &qn_like_bounds_mb,
    &qn_wildcmp_uca,
    &qn_compare_nocase_cstr_uca,
    &qn_find_substring_mb,
    &qn_hash_uca,
    &qn_can_propagate_never,
};

// Compare, sort key and hash have UCS-2 forms of their own. The C-string slot is null: 'a' is the
// bytes 00 61 here, so a zero byte cannot end a text.
extern const QN_COLLATION_OPS qn_collation_ops_uca_ucs2 = {
    &qn_uca_collation_init,
    &qn_uca_collation_uninit,
    &qn_compare_ucs2_uca,
    &qn_compare_pad_ucs2_uca,
    &qn_make_sort_key_ucs2_uca,
    &qn_sort_key_length_simple,
    &qn_like_bounds_generic,
    &qn_wildcmp_uca,
    nullptr,
    &qn_find_substring_mb,
    &qn_hash_ucs2_uca,
    &qn_can_propagate_never,
};

namespace {

// utf16 and utf32 reach the generic forms through the decoder test of the plain ones.
constexpr QN_COLLATION_OPS kWideTable = {
    &qn_uca_collation_init,
    &qn_uca_collation_uninit,
    &qn_compare_uca,
    &qn_compare_pad_uca,
    &qn_make_sort_key_uca,
    &qn_sort_key_length_simple,
    &qn_like_bounds_generic,
    &qn_wildcmp_uca,
    nullptr,
    &qn_find_substring_mb,
    &qn_hash_uca,
    &qn_can_propagate_never,
};

}  // namespace

// kWideTable is constexpr, so both copies are constant-initialised and usable before any dynamic
// initialiser runs.
extern const QN_COLLATION_OPS qn_collation_ops_uca_utf16 = kWideTable;
extern const QN_COLLATION_OPS qn_collation_ops_uca_utf32 = kWideTable;
