// Case-insensitive equality of NUL-terminated texts and substring search, over multibyte
// characters.
#include "multibyte/mb_char.h"
#include "multibyte/mb_ops.h"

using quarn::charset::char_step;
using quarn::charset::mb_char_length;

int qn_compare_nocase_cstr_mb(const CHARSET_INFO* cs, const char* a, const char* b) {
  const uint8_t* upper = cs->upper_map;
  while (*a != '\0' && *b != '\0') {
    if (unsigned length = mb_char_length(cs, a, a + cs->max_char_bytes); length != 0) {
      // The bytes of a are never NUL, so a NUL of b is a mismatch before b is read past it.
      for (; length != 0; --length) {
        if (*a++ != *b++) return 1;
      }
    } else {
      const auto byte_a = static_cast<uint8_t>(*a++);
      const auto byte_b = static_cast<uint8_t>(*b++);
      if (cs->charset_ops->mbcharlen(cs, byte_b) != 1 || upper[byte_a] != upper[byte_b]) return 1;
    }
  }
  return *a == '\0' && *b == '\0' ? 0 : 1;
}

unsigned qn_find_substring_mb(const CHARSET_INFO* cs, const char* text, size_t length,
                              const char* needle, size_t needle_length, QN_SUBSTRING_MATCH* match,
                              unsigned) {
  if (needle_length == 0) {
    if (match != nullptr) *match = {0, 0};
    return 1;
  }
  const auto* needle_bytes = reinterpret_cast<const uint8_t*>(needle);
  const char* const end = text + length;
  uint32_t characters = 0;
  for (const char* p = text; p < end; p += char_step(cs, p, end), ++characters) {
    if (cs->collation_ops->compare(cs, reinterpret_cast<const uint8_t*>(p),
                                   static_cast<size_t>(end - p), needle_bytes, needle_length,
                                   true) == 0) {
      if (match != nullptr) *match = {static_cast<uint32_t>(p - text), characters};
      return 1;
    }
  }
  return 0;
}
