// The binary pseudo-charset: a character is a byte, and nothing has case.
#include "binary/binary_ops.h"

size_t qn_length_without_trailing_spaces_binary(const CHARSET_INFO*, const char*, size_t length) {
  return length;  // spaces are data
}

int qn_decode_char_binary(const CHARSET_INFO*, uint64_t* code, const uint8_t* p,
                          const uint8_t* end) {
  if (p >= end) return QN_CS_NO_BYTES_LEFT;
  *code = *p;
  return 1;
}

int qn_encode_char_binary(const CHARSET_INFO*, uint64_t code, uint8_t* p, uint8_t* end) {
  if (p >= end) return QN_CS_NO_BYTES_LEFT;
  if (code > 0xFF) return QN_CS_ILLEGAL_SEQUENCE;
  *p = static_cast<uint8_t>(code);
  return 1;
}

size_t qn_case_cstr_binary(const CHARSET_INFO*, char*) { return 0; }

size_t qn_case_binary(const CHARSET_INFO*, char*, size_t srclen, char*, size_t) { return srclen; }
