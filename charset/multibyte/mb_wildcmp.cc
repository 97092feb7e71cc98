#include "multibyte/mb_char.h"
#include "multibyte/mb_ops.h"
#include "wildcard/wildcard_matcher.h"

namespace {

// Multibyte characters by the record's recogniser; single bytes equal by collation weight.
struct Weighted_characters {
  const CHARSET_INFO* cs;

  unsigned length(const char* p, const char* end) const {
    return quarn::charset::mb_char_length(cs, p, end);
  }
  bool same_byte(uint8_t pattern_byte, uint8_t text_byte) const {
    const uint8_t* weights = cs->collation_map;
    return weights != nullptr ? weights[pattern_byte] == weights[text_byte]
                              : pattern_byte == text_byte;
  }
};

}  // namespace

int qn_wildcmp_mb(const CHARSET_INFO* cs, const char* text, const char* text_end,
                  const char* pattern, const char* pattern_end, int escape, int one, int many) {
  return quarn::charset::match_wildcards(Weighted_characters{cs}, text, text_end, pattern,
                                         pattern_end, escape, one, many);
}
