// The charset operations of euckr, its table and euckr_korean_ci's (which orders byte by byte,
// so its pairs order by code).
#include "catalogue/char_length.h"
#include "catalogue/charset_ops_tables.h"
#include "cjk/cjk_codec.h"
#include "cjk/cjk_collation_ops.h"
#include "cjk/korean_ops.h"

namespace {

// QN_CS_TOO_SMALL(2) is -(100 + 2) = -102, the answer promised for a pair without room.
const quarn::charset::Double_byte_codec kEuckr{qn_cjk_tables_euckr, &qn_is_mb_char_euckr,
                                               &qn_mbcharlen_euckr, false, QN_CS_TOO_SMALL(2)};

}  // namespace

// A lead byte that is cut off at the end stops the count too: 41 B0 A1 B0 with n = 5 gives 3 and
// sets *error to 1.
size_t qn_well_formed_length_euckr(const CHARSET_INFO* cs, const char* begin, const char* end,
                                   size_t n, int* error) {
  return quarn::charset::well_formed_by_byte_rules(cs, &qn_is_mb_char_euckr, nullptr, begin, end, n,
                                                   error);
}

// The difference between -2 and 0 matters to qn_convert: it skips an unmapped pair as a whole for
// one '?', but an invalid byte singly.
int qn_decode_char_euckr(const CHARSET_INFO* cs, uint64_t* code, const uint8_t* p,
                         const uint8_t* end) {
  return quarn::charset::decode_double_byte(kEuckr, cs, code, p, end);
}

int qn_encode_char_euckr(const CHARSET_INFO*, uint64_t code, uint8_t* p, uint8_t* end) {
  return quarn::charset::encode_double_byte(kEuckr, code, p, end);
}

// A character takes as many display cells as bytes here, one for ASCII and two for a pair, so the
// 8-bit cell function serves.
constinit const QN_CHARSET_OPS qn_charset_ops_euckr = quarn::charset::cjk_charset_ops({
    &qn_is_mb_char_euckr,
    &qn_mbcharlen_euckr,
    &qn_well_formed_length_euckr,
    &qn_display_cells_8bit,
    &qn_decode_char_euckr,
    &qn_encode_char_euckr,
    &qn_upcase_mb_varlen,
    &qn_downcase_mb,
});

constinit const QN_COLLATION_OPS qn_collation_ops_euckr_korean_ci =
    quarn::charset::cjk_ci_collation_ops(
        {&qn_compare_8bit, &qn_compare_pad_8bit, &qn_make_sort_key_mb, &qn_compare_nocase_cstr_mb});
