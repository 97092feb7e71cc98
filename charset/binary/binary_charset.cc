// The binary pseudo-charset: a character is a byte, and nothing has case.
#include "binary/binary_ops.h"
#include "catalogue/char_length.h"
#include "catalogue/charset_ops_tables.h"
#include "number_slots/number_slots_ascii.h"
#include "single_byte/charset_8bit.h"

size_t qn_length_without_trailing_spaces_binary(const CHARSET_INFO*, const char*, size_t length) {
  return length;  // spaces are data
}

// Returns the number of bytes consumed. The end check comes before the read, so an empty range
// never touches p.
int qn_decode_char_binary(const CHARSET_INFO*, uint64_t* code, const uint8_t* p,
                          const uint8_t* end) {
  if (p >= end) return QN_CS_NO_BYTES_LEFT;
  *code = *p;
  return 1;
}

// Room is checked before the value, so a full buffer reports QN_CS_NO_BYTES_LEFT even for a code
// such as 0x100, which otherwise is illegal because it does not fit in a byte.
int qn_encode_char_binary(const CHARSET_INFO*, uint64_t code, uint8_t* p, uint8_t* end) {
  if (p >= end) return QN_CS_NO_BYTES_LEFT;
  if (code > 0xFF) return QN_CS_ILLEGAL_SEQUENCE;
  *p = static_cast<uint8_t>(code);
  return 1;
}

size_t qn_case_cstr_binary(const CHARSET_INFO*, char*) { return 0; }

// dst is never written; the unchanged text is still in src.
size_t qn_case_binary(const CHARSET_INFO*, char*, size_t srclen, char*, size_t) { return srclen; }

namespace {

// ops{} sets all members to null first, so a slot not assigned here stays null unless
// with_ascii_number_slots fills it. The 8-bit functions can be shared because there, too, a
// character is one byte.
constexpr QN_CHARSET_OPS binary_ops() {
  QN_CHARSET_OPS ops{};
  ops.init = nullptr;
  // Null means there is no multibyte test, so this pointer has to be checked before a call.
  ops.is_mb_char = nullptr;
  ops.mbcharlen = &qn_mbcharlen_8bit;
  ops.char_count = &qn_char_count_8bit;
  ops.char_offset = &qn_char_offset_8bit;
  ops.well_formed_length = &qn_well_formed_length_8bit;
  ops.length_without_trailing_spaces = &qn_length_without_trailing_spaces_binary;
  ops.display_cells = &qn_display_cells_8bit;
  ops.decode_char = &qn_decode_char_binary;
  ops.encode_char = &qn_encode_char_binary;
  ops.char_type = &qn_char_type_8bit;
  ops.upcase_cstr = &qn_case_cstr_binary;
  ops.downcase_cstr = &qn_case_cstr_binary;
  ops.upcase = &qn_case_binary;
  ops.downcase = &qn_case_binary;
  return with_ascii_number_slots(ops);
}

}  // namespace

extern const QN_CHARSET_OPS qn_charset_ops_binary = binary_ops();
