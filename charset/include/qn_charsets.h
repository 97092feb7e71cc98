/* The library's data interface: the exported built-in records, the record arrays and the
   wildcard recursion hook.

   Other programs call a record's slots directly through its two table pointers, passing the
   record first. A record found in all_charsets, or by number or name, must be obtained through
   a registry lookup first, which runs its init slots once. The exported records are usable as
   they stand, except qn_charset_utf8mb3_unicode_ci, qn_charset_utf32_unicode_ci and
   qn_charset_utf8mb4_0900_ai_ci, whose collation init must have run (a lookup by id or name
   does it).

   This header is valid C. */
#ifndef CHARSET_INCLUDE_QN_CHARSETS_H_
#define CHARSET_INCLUDE_QN_CHARSETS_H_

#include "qn_charset_info.h"
#include "qn_export.h"

QN_EXTERN_C_BEGIN

QN_EXPORT extern CHARSET_INFO qn_charset_bin;                /* binary (63) */
QN_EXPORT extern CHARSET_INFO qn_charset_filename;           /* filename (17) */
QN_EXPORT extern CHARSET_INFO qn_charset_latin1;             /* latin1_swedish_ci (8) */
QN_EXPORT extern CHARSET_INFO qn_charset_latin1_bin;         /* latin1_bin (47) */
QN_EXPORT extern CHARSET_INFO qn_charset_utf32_unicode_ci;   /* utf32_unicode_ci (160) */
QN_EXPORT extern CHARSET_INFO qn_charset_utf8mb3_bin;        /* utf8mb3_bin (83) */
QN_EXPORT extern CHARSET_INFO qn_charset_utf8mb3_general_ci; /* utf8mb3_general_ci (33) */
QN_EXPORT extern CHARSET_INFO qn_charset_utf8mb3_tolower_ci; /* utf8mb3_tolower_ci (76) */
QN_EXPORT extern CHARSET_INFO qn_charset_utf8mb3_unicode_ci; /* utf8mb3_unicode_ci (192) */
QN_EXPORT extern CHARSET_INFO qn_charset_utf8mb4_0900_ai_ci; /* utf8mb4_0900_ai_ci (255) */
QN_EXPORT extern CHARSET_INFO qn_charset_utf8mb4_0900_bin;   /* utf8mb4_0900_bin (309) */
QN_EXPORT extern CHARSET_INFO qn_charset_utf8mb4_bin;        /* utf8mb4_bin (46) */
QN_EXPORT extern CHARSET_INFO qn_charset_utf8mb4_general_ci; /* utf8mb4_general_ci (45) */

/* The default record: qn_charset_latin1. */
QN_EXPORT extern CHARSET_INFO* default_charset_info;

/* Registered records by collation id (NULL where none); filled by the registry. */
QN_EXPORT extern CHARSET_INFO* all_charsets[QN_ALL_CHARSETS_SIZE];

/* When set, the recursive wildcard matchers call it with the recursion depth (1 at the top)
   before each level and give up with -1 when it answers non-zero. NULL by default. */
QN_EXPORT extern int (*qn_string_stack_guard)(int depth);

QN_EXTERN_C_END

#endif /* CHARSET_INCLUDE_QN_CHARSETS_H_ */
