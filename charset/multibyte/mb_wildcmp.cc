/*
 * Runs the shared wildcard_match over a Multibyte_characters value built from the record and its
 * collation_map, and returns the matcher's result unchanged.
 */
#include "multibyte/mb_char.h"
#include "multibyte/mb_ops.h"
#include "records/wildcard_matcher.h"

int qn_wildcmp_mb(const CHARSET_INFO* cs, const char* text, const char* text_end,
                  const char* pattern, const char* pattern_end, int escape, int one, int many) {
  return quarn::charset::wildcard_match(quarn::charset::Multibyte_characters{cs, cs->collation_map},
                                        text, text_end, pattern, pattern_end, escape, one, many, 1);
}
