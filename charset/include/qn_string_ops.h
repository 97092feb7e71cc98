/* Operations of the library that other programs call directly, beside the operation tables.

   This header is valid C. */
#ifndef CHARSET_INCLUDE_QN_STRING_OPS_H_
#define CHARSET_INCLUDE_QN_STRING_OPS_H_

#include "qn_charset_info.h"
#include "qn_export.h"

QN_EXTERN_C_BEGIN

/* LIKE matching by bytes over the multibyte characters of cs (its is_mb_char slot): a
   multibyte pattern character matches the same bytes, a single byte the same byte.
   0 match, 1 no match, -1 no match and no later start can match (also when the recursion
   depth is refused). */
QN_EXPORT int qn_wildcmp_mb_bin(const CHARSET_INFO* cs, const char* text, const char* text_end,
                                const char* pattern, const char* pattern_end, int escape, int one,
                                int many);

QN_EXTERN_C_END

#endif /* CHARSET_INCLUDE_QN_STRING_OPS_H_ */
