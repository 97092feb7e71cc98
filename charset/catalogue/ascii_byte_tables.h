// Byte tables of the records whose 8-bit tables describe ASCII only: binary, the East-Asian
// multibyte charsets, ucs2, utf8mb3, utf8mb4 and filename. The tables of the single-byte code
// pages are their own. The ASCII classes and case maps are also the ascii charset's and are
// generated with them (charset/tools/gen_8bit_tables.py).
#ifndef CHARSET_CATALOGUE_ASCII_BYTE_TABLES_H_
#define CHARSET_CATALOGUE_ASCII_BYTE_TABLES_H_

#include <cstdint>

// ctype maps (257 bytes; byte b at index b + 1). ASCII classes and 0 for 0x80-0xFF.
extern const uint8_t qn_ctype_ascii_classes[257];
// ASCII classes, CT_UPPER | CT_LOWER for 0x80-0xFE (bytes of multibyte characters, which the
// lexer takes as letters) and 0 for 0xFF.
extern const uint8_t qn_ctype_utf8[257];

// Case maps that change only A-Z and a-z. The upper map is also the collation map of the
// general Unicode collations.
extern const uint8_t qn_to_lower_ascii[256];
extern const uint8_t qn_to_upper_ascii[256];

// Every byte maps to itself (binary has no case).
extern const uint8_t qn_byte_identity[256];

#endif  // CHARSET_CATALOGUE_ASCII_BYTE_TABLES_H_
