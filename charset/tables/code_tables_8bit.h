// The decode and encode tables of the two single-byte charsets whose conversions do not go
// through the record's maps: latin1 (Windows-1252, whose five undefined bytes stand for the C1
// controls of the same number) and tis620 (TIS-620, whose undefined bytes above 0x9F decode to
// U+FFFD; U+FFFD encodes to 0xFF).
//
// Generated at build time (charset/tools/gen_8bit_tables.py), as are the maps of every other
// single-byte charset, which only the catalogue's records name.
#ifndef CHARSET_TABLES_CODE_TABLES_8BIT_H_
#define CHARSET_TABLES_CODE_TABLES_8BIT_H_

#include <cstdint>

// Code point of each byte; latin1's is also the unicode_map of the latin1 records.
extern const uint16_t qn_unicode_map_latin1[256];
extern const uint16_t qn_unicode_map_tis620[256];

// Byte of each code point up to U+FFFF: page (code point >> 8), then the low byte; a NULL page
// or a 0 byte means that the charset cannot represent it (U+0000 is byte 0).
extern const uint8_t* const qn_encode_pages_latin1[256];
extern const uint8_t* const qn_encode_pages_tis620[256];

#endif  // CHARSET_TABLES_CODE_TABLES_8BIT_H_
