// Character-length recognisers of every character set: the mbcharlen and is_mb_char slots.
//
// The registry builds lexer maps from mbcharlen before any other operation of a charset is
// needed, so these exist for every charset, however far its other operations are.
//
// is_mb_char reads the bytes of a sequence in order and stops at the first one that does not
// fit, so it never looks past a NUL inside a NUL-terminated text. All functions are stateless.
#ifndef CHARSET_CATALOGUE_CHAR_LENGTH_H_
#define CHARSET_CATALOGUE_CHAR_LENGTH_H_

#include "qn_charset_info.h"

// Single-byte charsets (table-driven 8-bit, ascii, latin1, tis620, binary): always 1.
unsigned qn_mbcharlen_8bit(const CHARSET_INFO* cs, unsigned first_byte);

// big5: lead A1-F9, trail 40-7E or A1-FE.
unsigned qn_mbcharlen_big5(const CHARSET_INFO* cs, unsigned first_byte);
unsigned qn_is_mb_char_big5(const CHARSET_INFO* cs, const char* begin, const char* end);

// gb2312: lead A1-F7, trail A1-FE.
unsigned qn_mbcharlen_gb2312(const CHARSET_INFO* cs, unsigned first_byte);
unsigned qn_is_mb_char_gb2312(const CHARSET_INFO* cs, const char* begin, const char* end);

// gbk: lead 81-FE, trail 40-7E or 80-FE.
unsigned qn_mbcharlen_gbk(const CHARSET_INFO* cs, unsigned first_byte);
unsigned qn_is_mb_char_gbk(const CHARSET_INFO* cs, const char* begin, const char* end);

// Shift-JIS pair (sjis, cp932): lead 81-9F or E0-FC, trail 40-7E or 80-FC.
unsigned qn_mbcharlen_sjis(const CHARSET_INFO* cs, unsigned first_byte);
unsigned qn_is_mb_char_sjis(const CHARSET_INFO* cs, const char* begin, const char* end);
unsigned qn_mbcharlen_cp932(const CHARSET_INFO* cs, unsigned first_byte);
unsigned qn_is_mb_char_cp932(const CHARSET_INFO* cs, const char* begin, const char* end);

// EUC-JP pair (ujis, eucjpms): A1-FE + A1-FE, 8E + A1-DF, 8F + A1-FE + A1-FE.
unsigned qn_mbcharlen_ujis(const CHARSET_INFO* cs, unsigned first_byte);
unsigned qn_is_mb_char_ujis(const CHARSET_INFO* cs, const char* begin, const char* end);
unsigned qn_mbcharlen_eucjpms(const CHARSET_INFO* cs, unsigned first_byte);
unsigned qn_is_mb_char_eucjpms(const CHARSET_INFO* cs, const char* begin, const char* end);

// euckr: lead 81-FE, trail 41-5A, 61-7A or 81-FE.
unsigned qn_mbcharlen_euckr(const CHARSET_INFO* cs, unsigned first_byte);
unsigned qn_is_mb_char_euckr(const CHARSET_INFO* cs, const char* begin, const char* end);

// gb18030: a first byte alone does not tell the length, so mbcharlen also takes the first two
// bytes as one number (first * 256 + second): 2 for a trail 40-7E or 80-FE, 4 for 30-39.
unsigned qn_mbcharlen_gb18030(const CHARSET_INFO* cs, unsigned value);
unsigned qn_is_mb_char_gb18030(const CHARSET_INFO* cs, const char* begin, const char* end);

// UTF-8: utf8mb3 up to U+FFFF (surrogates refused), utf8mb4 up to U+10FFFF; overlong forms
// are refused. The filename charset uses the utf8mb3 pair.
unsigned qn_mbcharlen_utf8mb3(const CHARSET_INFO* cs, unsigned first_byte);
unsigned qn_is_mb_char_utf8mb3(const CHARSET_INFO* cs, const char* begin, const char* end);
unsigned qn_mbcharlen_utf8mb4(const CHARSET_INFO* cs, unsigned first_byte);
unsigned qn_is_mb_char_utf8mb4(const CHARSET_INFO* cs, const char* begin, const char* end);

// ucs2: 2 bytes; utf32: 4 bytes (is_mb_char answers 0 when fewer remain).
unsigned qn_mbcharlen_ucs2(const CHARSET_INFO* cs, unsigned first_byte);
unsigned qn_is_mb_char_ucs2(const CHARSET_INFO* cs, const char* begin, const char* end);
unsigned qn_mbcharlen_utf32(const CHARSET_INFO* cs, unsigned first_byte);
unsigned qn_is_mb_char_utf32(const CHARSET_INFO* cs, const char* begin, const char* end);

// UTF-16: 4 bytes for a surrogate pair, else 2. mbcharlen judges the first byte as the high
// byte of a big-endian unit, for utf16le too. is_mb_char has a form per byte order.
unsigned qn_mbcharlen_utf16(const CHARSET_INFO* cs, unsigned first_byte);
unsigned qn_is_mb_char_utf16(const CHARSET_INFO* cs, const char* begin, const char* end);
unsigned qn_is_mb_char_utf16le(const CHARSET_INFO* cs, const char* begin, const char* end);

#endif  // CHARSET_CATALOGUE_CHAR_LENGTH_H_
