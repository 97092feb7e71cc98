// The charset operations of big5, gb2312 and gbk, and their three tables.
#include "catalogue/char_length.h"
#include "catalogue/charset_ops_tables.h"
#include "cjk/chinese_ops.h"
#include "cjk/cjk_codec.h"

namespace {

using quarn::charset::Double_byte_codec;

// The two answers differ only when exactly one byte of room is left for a pair: big5 then reports
// -101, the same as for no room at all, while gb2312 and gbk report -102. With no room,
// encode_double_byte answers -101 for all three before it looks at this value.
constexpr int kBig5ShortOfRoom = QN_CS_NO_BYTES_LEFT;
constexpr int kGbShortOfRoom = QN_CS_TOO_SMALL(2);

// The false means that no byte of 0x80 or more is a character by itself, so decoding goes straight
// to the lead-byte test. mbcharlen is asked before is_mb_char there, which lets a lead byte cut
// off at the end be told from an illegal byte.
const Double_byte_codec kBig5{qn_cjk_tables_big5, &qn_is_mb_char_big5, &qn_mbcharlen_big5, false,
                              kBig5ShortOfRoom};
const Double_byte_codec kGb2312{qn_cjk_tables_gb2312, &qn_is_mb_char_gb2312, &qn_mbcharlen_gb2312,
                                false, kGbShortOfRoom};
const Double_byte_codec kGbk{qn_cjk_tables_gbk, &qn_is_mb_char_gbk, &qn_mbcharlen_gbk, false,
                             kGbShortOfRoom};

}  // namespace

// The nullptr admits no single bytes besides those below 0x80. For 41 A1 40 A1 and n = 10 the
// result is 3 with *error 1, as the last lead has no trail; with n = 2 it is also 3, but *error
// stays 0 because the count ran out first.
size_t qn_well_formed_length_big5(const CHARSET_INFO* cs, const char* begin, const char* end,
                                  size_t n, int* error) {
  return quarn::charset::well_formed_by_byte_rules(cs, &qn_is_mb_char_big5, nullptr, begin, end, n,
                                                   error);
}

size_t qn_well_formed_length_gb2312(const CHARSET_INFO* cs, const char* begin, const char* end,
                                    size_t n, int* error) {
  return quarn::charset::well_formed_by_byte_rules(cs, &qn_is_mb_char_gb2312, nullptr, begin, end,
                                                   n, error);
}

size_t qn_well_formed_length_gbk(const CHARSET_INFO* cs, const char* begin, const char* end,
                                 size_t n, int* error) {
  return quarn::charset::well_formed_by_byte_rules(cs, &qn_is_mb_char_gbk, nullptr, begin, end, n,
                                                   error);
}

// For a well-formed pair without a mapping, *code is set to 0 before -2 is returned; the other
// failures leave *code untouched.
int qn_decode_char_big5(const CHARSET_INFO* cs, uint64_t* code, const uint8_t* p,
                        const uint8_t* end) {
  return quarn::charset::decode_double_byte(kBig5, cs, code, p, end);
}

int qn_decode_char_gb2312(const CHARSET_INFO* cs, uint64_t* code, const uint8_t* p,
                          const uint8_t* end) {
  return quarn::charset::decode_double_byte(kGb2312, cs, code, p, end);
}

int qn_decode_char_gbk(const CHARSET_INFO* cs, uint64_t* code, const uint8_t* p,
                       const uint8_t* end) {
  return quarn::charset::decode_double_byte(kGbk, cs, code, p, end);
}

// The charset argument is unused, since kBig5 carries the tables. The lookup comes before the
// check for two bytes, so an unmapped code point answers 0 even when only one byte of room is
// left.
int qn_encode_char_big5(const CHARSET_INFO*, uint64_t code, uint8_t* p, uint8_t* end) {
  return quarn::charset::encode_double_byte(kBig5, code, p, end);
}

int qn_encode_char_gb2312(const CHARSET_INFO*, uint64_t code, uint8_t* p, uint8_t* end) {
  return quarn::charset::encode_double_byte(kGb2312, code, p, end);
}

int qn_encode_char_gbk(const CHARSET_INFO*, uint64_t code, uint8_t* p, uint8_t* end) {
  return quarn::charset::encode_double_byte(kGbk, code, p, end);
}

// The slots are filled by position in the order of Cjk_charset_slots, so both lists must change
// together. constinit makes the compiler reject a table that needs run-time set-up, so it is ready
// before any dynamic initialiser runs.
constinit const QN_CHARSET_OPS qn_charset_ops_big5 = quarn::charset::cjk_charset_ops({
    &qn_is_mb_char_big5,
    &qn_mbcharlen_big5,
    &qn_well_formed_length_big5,
    &qn_display_cells_8bit,
    &qn_decode_char_big5,
    &qn_encode_char_big5,
    &qn_upcase_mb,
    &qn_downcase_mb,
});

constinit const QN_CHARSET_OPS qn_charset_ops_gb2312 = quarn::charset::cjk_charset_ops({
    &qn_is_mb_char_gb2312,
    &qn_mbcharlen_gb2312,
    &qn_well_formed_length_gb2312,
    &qn_display_cells_8bit,
    &qn_decode_char_gb2312,
    &qn_encode_char_gb2312,
    &qn_upcase_mb,
    &qn_downcase_mb,
});

constinit const QN_CHARSET_OPS qn_charset_ops_gbk = quarn::charset::cjk_charset_ops({
    &qn_is_mb_char_gbk,
    &qn_mbcharlen_gbk,
    &qn_well_formed_length_gbk,
    &qn_display_cells_8bit,
    &qn_decode_char_gbk,
    &qn_encode_char_gbk,
    &qn_upcase_mb,
    &qn_downcase_mb,
});
