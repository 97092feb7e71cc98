// LIKE matching by bytes, with or without multibyte characters.
#include "binary/binary_ops.h"
#include "multibyte/mb_char.h"
#include "qn_string_ops.h"
#include "wildcard/wildcard_matcher.h"

namespace {

struct Raw_bytes {
  unsigned length(const char*, const char*) const { return 0; }
  bool same_byte(uint8_t pattern_byte, uint8_t text_byte) const {
    return pattern_byte == text_byte;
  }
};

struct Raw_multibyte_characters {
  const CHARSET_INFO* cs;

  unsigned length(const char* p, const char* end) const {
    return quarn::charset::mb_char_length(cs, p, end);
  }
  bool same_byte(uint8_t pattern_byte, uint8_t text_byte) const {
    return pattern_byte == text_byte;
  }
};

}  // namespace

int qn_wildcmp_bin(const CHARSET_INFO*, const char* text, const char* text_end, const char* pattern,
                   const char* pattern_end, int escape, int one, int many) {
  return quarn::charset::match_wildcards(Raw_bytes{}, text, text_end, pattern, pattern_end, escape,
                                         one, many);
}

int qn_wildcmp_mb_bin(const CHARSET_INFO* cs, const char* text, const char* text_end,
                      const char* pattern, const char* pattern_end, int escape, int one, int many) {
  return quarn::charset::match_wildcards(Raw_multibyte_characters{cs}, text, text_end, pattern,
                                         pattern_end, escape, one, many);
}
