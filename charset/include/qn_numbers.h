/* Conversions between numbers and text that do not depend on the process locale.

   Doubles are converted with correct rounding (ties to even) in both directions; integers
   with fixed radix rules. Every function is reentrant, takes no lock and, in normal use, does
   not allocate. This header is valid C. */
#ifndef CHARSET_INCLUDE_QN_NUMBERS_H_
#define CHARSET_INCLUDE_QN_NUMBERS_H_

#include <stddef.h>

#ifndef __cplusplus
#include <stdbool.h>
#endif

#include "qn_export.h"

QN_EXTERN_C_BEGIN

/* Size of the work buffer that qn_double_to_digits takes. */
#define QN_DTOA_BUFF_SIZE 3680

/* The decimal exponent that qn_double_to_digits gives for infinity and NaN. */
#define QN_DTOA_NONFINITE_DECPT 9999

/* Bytes a qn_fcvt buffer needs for a given precision: sign, up to 309 integer digits, point,
   precision digits and the terminating NUL. */
#define QN_FCVT_BUFFER_SIZE(precision) (312 + ((precision) > 0 ? (precision) : 0))

/* What the value given to qn_gcvt stands for: a float is written with at most 6 significant
   digits, a double with as many as the width allows. */
typedef enum qn_gcvt_arg_type { QN_GCVT_ARG_FLOAT = 0, QN_GCVT_ARG_DOUBLE = 1 } qn_gcvt_arg_type;

/* Decimal digits of |value|, NUL-terminated, written at the start of buf (QN_DTOA_BUFF_SIZE
   bytes); returns buf. value = 0.d1d2... x 10^*decpt, *sign is the sign bit of value and *rve
   (when not null) points at the NUL.
   Mode 4: at most max(1, ndigits) significant digits. Mode 5: digits through ndigits places
   after the point (a negative ndigits rounds to tens, hundreds, ...); the string is empty when
   nothing is left. Any other mode counts as 4. In both modes the shortest digits that read back
   as value are returned when they are no longer than asked; otherwise the digits are rounded
   correctly, ties to even. Trailing zeros are never produced. Zero gives "0" with *decpt 1;
   infinity and NaN give "0" with *decpt 9999. */
QN_EXPORT char* qn_double_to_digits(double value, int mode, int ndigits, int* decpt, int* sign,
                                    char** rve, char* buf);

/* Fixed-point text of value with exactly precision digits after the point, NUL-terminated in
   text (QN_FCVT_BUFFER_SIZE(precision) bytes); returns the length without the NUL.
   Infinity and NaN give "0", length 1 and *error true; otherwise *error is false. error may be
   null in every function of this header that takes it. */
QN_EXPORT size_t qn_fcvt(double value, int precision, char* text, bool* error);

/* As qn_fcvt, without zeros padded after the last significant digit ("1.5" for 1.5 and 3). */
QN_EXPORT size_t qn_fcvt_no_trailing_zero(double value, int precision, char* text, bool* error);

/* qn_fcvt_no_trailing_zero with precision 17: the shortest fixed text that reads back. */
QN_EXPORT size_t qn_fcvt_compact(double value, char* text, bool* error);

/* The most precise text of value that fits in width characters (width >= 1; text holds
   width + 1 bytes), in fixed ("123.45", "0.001") or exponential ("1e20", "1.5e-20") notation;
   returns the length without the NUL. *error is set when the number does not fit (the text is
   then what fits) and for infinity and NaN, which give "0" and length 1. */
QN_EXPORT size_t qn_gcvt(double value, qn_gcvt_arg_type type, int width, char* text, bool* error);

/* Reads a decimal number from text up to *end (no NUL needed) and sets *end after its last
   character. Leading white space, a sign, digits with an optional point and an exponent are
   accepted; no number gives 0 with *end = text. Correctly rounded, but only the first 30
   significant digits after the point count. Overflow gives the largest finite double with the
   value's sign and *error = EOVERFLOW; underflow gives a zero and no error; else *error = 0. */
QN_EXPORT double qn_strtod(const char* text, const char** end, int* error);

/* Writes value in radix 2..36 as unsigned 64-bit, or for radix -36..-2 with a '-' when value
   is negative; upper selects A-Z over a-z. Returns a pointer to the terminating NUL, or null
   (nothing written) for any other radix. text holds 66 bytes for radix 2. */
QN_EXPORT char* ll2str(long long value, char* text, int radix, bool upper);

/* Writes value in decimal, signed when radix is negative, else as unsigned 64-bit; returns a
   pointer to the terminating NUL. text holds 21 bytes. */
QN_EXPORT char* longlong10_to_str(long long value, char* text, int radix);

/* Reads a decimal 64-bit integer after spaces and tabs. With end the text runs to *end and
   *end is set after the number; without it the text is NUL-terminated and at most 65535 bytes
   after the spaces are read. *error: 0 (the result may be an unsigned value above
   LLONG_MAX), -1 for a negative result, EDOM when there is no number (result 0) and ERANGE on
   overflow (LLONG_MIN or all bits set). */
QN_EXPORT long long qn_strtoll10(const char* text, const char** end, int* error);

QN_EXTERN_C_END

#endif /* CHARSET_INCLUDE_QN_NUMBERS_H_ */
