// LIKE matching by bytes, with or without multibyte characters.
#include "binary/binary_ops.h"
#include "multibyte/mb_char.h"
#include "qn_string_ops.h"
#include "records/wildcard_matcher.h"

namespace {

// The character policy handed to wildcard_match. A character is one byte here, so equal can ignore
// both length arguments and compare a single byte.
struct Raw_bytes {
  size_t length(const char*, const char*) const { return 1; }
  bool equal(const char* text, size_t, const char* pattern, size_t) const {
    return *text == *pattern;
  }
};

}  // namespace

// Under this policy a two-byte character in the text counts as two characters, so it takes two
// single-character wildcards to cover it.
int qn_wildcmp_bin(const CHARSET_INFO*, const char* text, const char* text_end, const char* pattern,
                   const char* pattern_end, int escape, int one, int many) {
  return quarn::charset::wildcard_match(Raw_bytes{}, text, text_end, pattern, pattern_end, escape,
                                        one, many, 1);
}

// Differs from qn_wildcmp_bin only in the policy object, which carries cs so that character
// lengths can follow the charset.
int qn_wildcmp_mb_bin(const CHARSET_INFO* cs, const char* text, const char* text_end,
                      const char* pattern, const char* pattern_end, int escape, int one, int many) {
  return quarn::charset::wildcard_match(quarn::charset::Multibyte_characters{cs, nullptr}, text,
                                        text_end, pattern, pattern_end, escape, one, many, 1);
}
