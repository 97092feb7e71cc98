// The operation tables of utf8mb3 and utf8mb4 as constant expressions, for the tables that
// are made from them (filename replaces three slots of the utf8mb3 one).
#ifndef CHARSET_UNICODE_UTF8_CHARSET_OPS_H_
#define CHARSET_UNICODE_UTF8_CHARSET_OPS_H_

#include "catalogue/char_length.h"
#include "multibyte/mb_ops.h"
#include "number_slots/number_slots_ascii.h"
#include "single_byte/charset_8bit.h"
#include "unicode/utf8_ops.h"

// Builds the two operation tables at compile time, one named slot after another. The utf8mb4 table
// begins as a copy of the utf8mb3 one and then replaces the slots that need the longer form, so an
// assignment here reaches both tables unless it is replaced there. Slots without an assignment
// keep what ops{} or with_ascii_number_slots gives them.
constexpr QN_CHARSET_OPS utf8mb3_charset_ops() {
  QN_CHARSET_OPS ops{};
  ops.is_mb_char = &qn_is_mb_char_utf8mb3;
  ops.mbcharlen = &qn_mbcharlen_utf8mb3;
  ops.char_count = &qn_char_count_mb;
  ops.char_offset = &qn_char_offset_mb;
  ops.well_formed_length = &qn_well_formed_length_utf8mb3;
  ops.length_without_trailing_spaces = &qn_length_without_trailing_spaces_8bit;
  ops.display_cells = &qn_display_cells_mb;
  ops.decode_char = &qn_decode_char_utf8mb3;
  ops.encode_char = &qn_encode_char_utf8mb3;
  ops.char_type = &qn_char_type_mb;
  ops.upcase_cstr = &qn_upcase_cstr_utf8mb3;
  ops.downcase_cstr = &qn_downcase_cstr_utf8mb3;
  ops.upcase = &qn_upcase_utf8mb3;
  ops.downcase = &qn_downcase_utf8mb3;
  return with_ascii_number_slots(ops);
}

// A utf8mb3 function added above needs a utf8mb4 counterpart here, or utf8mb4 would inherit one
// that refuses four-byte characters. Counting, display cells and character types stay shared.
constexpr QN_CHARSET_OPS utf8mb4_charset_ops() {
  QN_CHARSET_OPS ops = utf8mb3_charset_ops();
  ops.is_mb_char = &qn_is_mb_char_utf8mb4;
  ops.mbcharlen = &qn_mbcharlen_utf8mb4;
  ops.char_offset = &qn_char_offset_utf8mb4;
  ops.well_formed_length = &qn_well_formed_length_utf8mb4;
  ops.decode_char = &qn_decode_char_utf8mb4;
  ops.encode_char = &qn_encode_char_utf8mb4;
  ops.upcase_cstr = &qn_upcase_cstr_utf8mb4;
  ops.downcase_cstr = &qn_downcase_cstr_utf8mb4;
  ops.upcase = &qn_upcase_utf8mb4;
  ops.downcase = &qn_downcase_utf8mb4;
  return ops;
}

#endif  // CHARSET_UNICODE_UTF8_CHARSET_OPS_H_
