// gb18030_unicode_520_ci: the UCA 5.2.0 collation over gb18030's bytes. Its operations decode
// through the record's charset slot (the generic forms of the Unicode collation); a code that
// gb18030 maps to no character ends the text there, as any undecodable sequence does.
#include "catalogue/charset_ops_tables.h"
#include "multibyte/mb_ops.h"
#include "single_byte/collation_8bit.h"
#include "uca/uca_collation_ops.h"
#include "uca/uca_tailoring.h"

// The table of the 4.0.0 and 5.2.0 collations of utf8mb3 and utf8mb4, without the
// NUL-terminated compare, which reads UTF-8.
constinit const QN_COLLATION_OPS qn_collation_ops_gb18030_unicode_520_ci = {
    &qn_uca_collation_init,
    &qn_uca_collation_uninit,
    &qn_compare_uca,
    &qn_compare_pad_uca,
    &qn_make_sort_key_uca,
    &qn_sort_key_length_simple,
    &qn_like_bounds_mb,
    &qn_wildcmp_uca,
    nullptr,
    &qn_find_substring_mb,
    &qn_hash_uca,
    &qn_can_propagate_never,
};
