// Case-insensitive comparison of NUL-terminated UTF-8 texts through the record's case pages.
#include <cstring>

#include "uca/uca_collation_ops.h"

namespace {

// The lower-case form of c, or c itself where the case pages have none.
uint64_t lower(const QN_CASE_PAGES* pages, uint64_t c) {
  if (c > pages->largest) return c;
  const QN_CASE_ENTRY* page = pages->pages[c >> 8];
  return page != nullptr ? page[c & 0xFF].lower : c;
}

// Decodes the character at p, which is not ASCII. The end given to the decoder stops at the
// NUL, found one byte at a time, so nothing after the terminator is read.
int decode(const CHARSET_INFO* cs, const char* p, uint64_t* code) {
  const char* end = p;
  while (end - p < 4 && *end != '\0') ++end;
  return cs->charset_ops->decode_char(cs, code, reinterpret_cast<const uint8_t*>(p),
                                      reinterpret_cast<const uint8_t*>(end));
}

}  // namespace

int qn_compare_nocase_cstr_uca(const CHARSET_INFO* cs, const char* s, const char* t) {
  const QN_CASE_PAGES* pages = cs->unicode_case_info;
  while (*s != '\0' && *t != '\0') {
    uint64_t a = static_cast<uint8_t>(*s);
    uint64_t b = static_cast<uint8_t>(*t);
    int a_used = 1;
    int b_used = 1;
    if (a >= 0x80 && (a_used = decode(cs, s, &a)) <= 0) return std::strcmp(s, t);
    if (b >= 0x80 && (b_used = decode(cs, t, &b)) <= 0) return std::strcmp(s, t);
    a = lower(pages, a);
    b = lower(pages, b);
    if (a != b) return static_cast<int>(static_cast<uint32_t>(a - b));
    s += a_used;
    t += b_used;
  }
  return static_cast<int>(static_cast<uint8_t>(*s)) - static_cast<int>(static_cast<uint8_t>(*t));
}
