/* Functions that work on any record through its operation tables: conversion between
   character sets, the repertoire of a text or a set, the length of a character at a pointer,
   and whether a LIKE pattern can use a prefix index.

   All are reentrant; the records must have been obtained through a registry lookup (their init
   slots have run). This header is valid C. */
#ifndef CHARSET_INCLUDE_QN_CHARSET_CONV_H_
#define CHARSET_INCLUDE_QN_CHARSET_CONV_H_

#include <stddef.h>

#include "qn_charset_info.h"
#include "qn_export.h"

QN_EXTERN_C_BEGIN

/* Repertoire of a text or a set. */
#define REPERTOIRE_ASCII 1u   /* only ASCII characters */
#define REPERTOIRE_UNICODE 3u /* characters beyond ASCII */

/* Converts src_length bytes of src from `from` to `to` into dst and returns the bytes written;
   *errors receives the number of characters replaced by '?' (undecodable in the source or
   unrepresentable in the target).
   Never reads past src_length nor writes past dst_length. A full target is not an error: the
   conversion stops before the first character that does not fit, and a character cut at the
   end of the source is dropped, both without a count. Callers that must not lose text compare
   the result with what they expected. */
QN_EXPORT size_t qn_convert(char* dst, size_t dst_length, const CHARSET_INFO* to, const char* src,
                            size_t src_length, const CHARSET_INFO* from, unsigned* errors);

/* REPERTOIRE_UNICODE when the text holds a character above U+007F. In a charset whose
   characters take two bytes or more, an undecodable character ends the scan with
   REPERTOIRE_ASCII. */
QN_EXPORT unsigned qn_string_repertoire(const CHARSET_INFO* cs, const char* text, size_t length);

/* REPERTOIRE_ASCII for a record with CS_STATE_ASCII_ONLY, else REPERTOIRE_UNICODE. */
QN_EXPORT unsigned qn_charset_repertoire(const CHARSET_INFO* cs);

/* Length of the character at p as its first byte (or, in a charset that needs two bytes to
   tell, its first two bytes) announces it; 0 when unknown or p is at end. */
QN_EXPORT unsigned qn_mbcharlen_ptr(const CHARSET_INFO* cs, const char* p, const char* end);

/* Whether the pattern is a literal prefix followed only by `many` wildcards (so that a prefix
   index can serve it); *prefix_chars receives the prefix's length in characters, an escaped
   character counting once. A pattern that ends in a cut character answers true; one that holds
   an undecodable character answers false. */
QN_EXPORT bool qn_is_prefixidx_cand(const CHARSET_INFO* cs, const char* pattern,
                                    const char* pattern_end, int escape, int many,
                                    size_t* prefix_chars);

QN_EXTERN_C_END

#endif /* CHARSET_INCLUDE_QN_CHARSET_CONV_H_ */
