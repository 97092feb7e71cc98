// The filename character set: ASCII letters, digits and '_' stand for themselves, every other
// character is '@' and a two-character code, or '@' and four lower-case hexadecimal digits.
// Everything but the codec is the utf8mb3 charset's and collation's; those work on the encoded
// bytes, which are ASCII.
#include "catalogue/charset_ops_tables.h"
#include "multibyte/mb_ops.h"
#include "tables/filename_code_tables.h"
#include "unicode/filename_ops.h"
#include "unicode/utf8_charset_ops.h"
#include "unicode/utf8_collation_ops.h"

namespace {

// Bytes that stand for themselves ('0'-'9', 'A'-'Z', '_', 'a'-'z'; the NUL is encoded, so that
// no name holds one).
bool is_safe(uint64_t code) {
  return (code >= '0' && code <= '9') || (code >= 'A' && code <= 'Z') || code == '_' ||
         (code >= 'a' && code <= 'z');
}

bool in_code_range(uint8_t b) { return b >= 0x30 && b <= 0x7F; }

int hex_value(uint8_t b) {
  if (b >= '0' && b <= '9') return b - '0';
  if (b >= 'a' && b <= 'f') return b - 'a' + 10;
  return -1;
}

// The code index of a code point, 0 when it has none.
unsigned code_index(uint64_t code) {
  for (const QN_FILENAME_RANGE& range : qn_filename_ranges) {
    if (code >= range.first && code <= range.last) return range.index[code - range.first];
  }
  return 0;
}

constexpr QN_CHARSET_OPS filename_charset_ops() {
  QN_CHARSET_OPS ops = utf8mb3_charset_ops();
  ops.well_formed_length = &qn_well_formed_length_mb;
  ops.decode_char = &qn_decode_char_filename;
  ops.encode_char = &qn_encode_char_filename;
  return ops;
}

}  // namespace

int qn_decode_char_filename(const CHARSET_INFO*, uint64_t* code, const uint8_t* p,
                            const uint8_t* end) {
  const ptrdiff_t left = end - p;
  if (left <= 0) return QN_CS_NO_BYTES_LEFT;
  if (p[0] >= 0x80) return 0;
  if (p[0] == 0 || is_safe(p[0])) {
    *code = p[0];
    return 1;
  }
  if (p[0] != '@') return 0;
  if (left < 3) return QN_CS_TOO_SMALL(3);
  if (p[1] == 0) return 0;
  if (in_code_range(p[1]) && in_code_range(p[2])) {
    const unsigned index = (p[1] - 0x30u) * 80 + (p[2] - 0x30u);
    if (index < kFilenameCodeCount && qn_filename_codes[index] != 0) {
      *code = qn_filename_codes[index];
      return 3;
    }
    if (p[1] == '@' && p[2] == '@') {
      *code = 0;
      return 3;
    }
  }
  // The hexadecimal form takes five bytes; what is cut short is never read past.
  if (left < 4) return QN_CS_TOO_SMALL(4);
  if (left < 5) return QN_CS_TOO_SMALL(5);
  uint64_t value = 0;
  for (int i = 1; i <= 4; ++i) {
    const int digit = hex_value(p[i]);
    if (digit < 0) return 0;
    value = value << 4 | static_cast<uint64_t>(digit);
  }
  *code = value;
  return 5;
}

int qn_encode_char_filename(const CHARSET_INFO*, uint64_t code, uint8_t* p, uint8_t* end) {
  const ptrdiff_t room = end - p;
  if (room <= 0) return QN_CS_NO_BYTES_LEFT;
  if (code > 0xFFFF) return 0;  // the hexadecimal form holds 16 bits
  if (is_safe(code)) {
    p[0] = static_cast<uint8_t>(code);
    return 1;
  }
  if (room < 3) return QN_CS_TOO_SMALL(3);
  if (code == 0) {
    p[0] = p[1] = p[2] = '@';
    return 3;
  }
  if (const unsigned index = code_index(code); index != 0) {
    p[0] = '@';
    p[1] = static_cast<uint8_t>(0x30 + index / 80);
    p[2] = static_cast<uint8_t>(0x30 + index % 80);
    return 3;
  }
  // Five bytes, but six of room, as the form always asked.
  if (room < 6) return QN_CS_TOO_SMALL(5);
  static const char kDigits[] = "0123456789abcdef";
  p[0] = '@';
  for (int i = 0; i < 4; ++i) p[1 + i] = static_cast<uint8_t>(kDigits[code >> (12 - 4 * i) & 0xF]);
  return 5;
}

constinit const QN_CHARSET_OPS qn_charset_ops_filename = filename_charset_ops();

constinit const QN_COLLATION_OPS qn_collation_ops_filename = utf8mb3_general_collation_ops();
