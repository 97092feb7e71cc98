/* Bounded copies and integer parsing with bounds.

   Reentrant; no locks, no allocation. This header is valid C. */
#ifndef QNSYS_INCLUDE_QN_STRINGS_H_
#define QNSYS_INCLUDE_QN_STRINGS_H_

#include <stddef.h>

#include "qn_export.h"

QN_EXTERN_C_BEGIN

/* Copies src into dst up to its NUL or n characters, then writes a NUL: dst needs n + 1 bytes.
   Returns the position of that NUL. */
QN_EXPORT char* strmake(char* dst, const char* src, size_t n);

/* Copies src and each further text (the list ends with NULL) one after the other into dst and
   ends with one NUL; strxmov(dst, NULL) makes dst empty. Returns the position of the NUL. */
QN_EXPORT char* strxmov(char* dst, const char* src, ...);

/* Reads an integer in radix 2 to 36 after optional white space (latin1's) and sign: digits
   '0'-'9', then 'A'-'Z' or 'a'-'z' for 10 to 35, at most 20 of them. Stores it in *value and
   answers the position after it, with errno 0; answers NULL with errno EDOM when there is no
   digit (or the radix is out of range), ERANGE when the value is outside lower..upper.
   *value is 0 on failure. */
QN_EXPORT const char* str2int(const char* src, int radix, long lower, long upper, long* value);

QN_EXTERN_C_END

#endif /* QNSYS_INCLUDE_QN_STRINGS_H_ */
