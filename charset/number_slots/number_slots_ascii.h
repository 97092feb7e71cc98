// The number and formatting slots (format to scan) of every charset that writes ASCII digits,
// signs and spaces as single bytes: the single-byte charsets, binary, the East-Asian multibyte
// charsets, utf8mb3, utf8mb4 and filename.
//
// The parsers read white space through the record's ctype_map (CT_SPACE) and nothing else of
// it; every function is stateless and may run on any thread. The parsers store the stop
// position in *end and 0, EDOM (no number) or ERANGE (out of range) in *error.
#ifndef CHARSET_NUMBER_SLOTS_NUMBER_SLOTS_ASCII_H_
#define CHARSET_NUMBER_SLOTS_NUMBER_SLOTS_ASCII_H_

#include <cstddef>

#include "qn_charset_info.h"

// printf-style formatting; the result is the length of the whole text, which may exceed size
// (the text is cut to size - 1 bytes and a NUL). A format error gives 0.
size_t qn_format_8bit(const CHARSET_INFO* cs, char* dst, size_t size, const char* format, ...)
    __attribute__((format(printf, 4, 5)));

// Decimal digits of value, signed ("-" and the magnitude) when radix is negative, else as an
// unsigned 64-bit number. At most size bytes, no NUL: the sign first, then as many leading
// digits as fit. Returns the bytes written.
size_t qn_long_to_decimal_8bit(const CHARSET_INFO* cs, char* dst, size_t size, int radix,
                               long value);
size_t qn_longlong_to_decimal_8bit(const CHARSET_INFO* cs, char* dst, size_t size, int radix,
                                   long long value);

// Sets length bytes to the low byte of code.
void qn_fill_8bit(const CHARSET_INFO* cs, char* dst, size_t length, int code);

// Integers in base 2 to 36 after white space and one sign ('0'-'9', then 'A'-'Z' or 'a'-'z'
// for 10 to 35). The long pair works in 32 bits: parse_long answers -2147483648 or 2147483647
// with ERANGE out of range, parse_ulong 4294967295 with ERANGE on overflow, and a negated
// value (in 64 bits) after '-'. The long long pair does the same in 64 bits. No digit, or a
// base outside 2 to 36: EDOM, result 0, *end = text.
long qn_parse_long_8bit(const CHARSET_INFO* cs, const char* text, size_t length, int base,
                        const char** end, int* error);
unsigned long qn_parse_ulong_8bit(const CHARSET_INFO* cs, const char* text, size_t length, int base,
                                  const char** end, int* error);
long long qn_parse_longlong_8bit(const CHARSET_INFO* cs, const char* text, size_t length, int base,
                                 const char** end, int* error);
unsigned long long qn_parse_ulonglong_8bit(const CHARSET_INFO* cs, const char* text, size_t length,
                                           int base, const char** end, int* error);

// qn_strtod over length bytes; a length of 2147483647 stands for 65535 (a NUL-terminated
// text, which ends the number at its NUL). *error is 0 or EOVERFLOW.
double qn_parse_double_8bit(const CHARSET_INFO* cs, char* text, size_t length, char** end,
                            int* error);

// qn_strtoll10.
long long qn_parse_longlong10_8bit(const CHARSET_INFO* cs, const char* text, const char** end,
                                   int* error);

// A decimal number with fraction and exponent, rounded half up to an integer: unsigned_flag
// selects the unsigned 64-bit range, else the signed one. Out of range: ERANGE and the bound
// on the number's side (0 for a negative number in the unsigned range).
unsigned long long qn_parse_ulonglong10_rounded_8bit(const CHARSET_INFO* cs, const char* text,
                                                     size_t length, int unsigned_flag,
                                                     const char** end, int* error);

// kind 1: length of a point and the zeros after it (0 when begin is no point); kind 2: length
// of the leading white space; any other kind 0.
size_t qn_scan_8bit(const CHARSET_INFO* cs, const char* begin, const char* end, int kind);

// A charset table with the slots above in slots 15 to 26.
constexpr QN_CHARSET_OPS with_ascii_number_slots(QN_CHARSET_OPS ops) {
  ops.format = &qn_format_8bit;
  ops.long_to_decimal = &qn_long_to_decimal_8bit;
  ops.longlong_to_decimal = &qn_longlong_to_decimal_8bit;
  ops.fill = &qn_fill_8bit;
  ops.parse_long = &qn_parse_long_8bit;
  ops.parse_ulong = &qn_parse_ulong_8bit;
  ops.parse_longlong = &qn_parse_longlong_8bit;
  ops.parse_ulonglong = &qn_parse_ulonglong_8bit;
  ops.parse_double = &qn_parse_double_8bit;
  ops.parse_longlong10 = &qn_parse_longlong10_8bit;
  ops.parse_ulonglong10_rounded = &qn_parse_ulonglong10_rounded_8bit;
  ops.scan = &qn_scan_8bit;
  return ops;
}

#endif  // CHARSET_NUMBER_SLOTS_NUMBER_SLOTS_ASCII_H_
