// The case pages of the East-Asian multibyte charsets (CHARSET_INFO::unicode_case_info).
//
// The pages are indexed by the charset's own codes, not by code points. A two-byte character
// L T has its entry at page L, index T. A three-byte character 8F S T (the EUC-JP pair) has
// it at page 0x100 + S, index T, so those records carry 512 page pointers and a largest code
// of 0x1FFFF. The upper and lower values of an entry are again codes of the charset, of one,
// two or three bytes, written high byte first; 0 means the character has no such mapping.
#ifndef CHARSET_MULTIBYTE_CJK_CASE_PAGES_H_
#define CHARSET_MULTIBYTE_CJK_CASE_PAGES_H_

#include <cstdint>

#include "qn_charset_info.h"

namespace quarn::charset {

// The entry of the character of length bytes at p, or NULL when the record has no page for it.
[[nodiscard]] const QN_CASE_ENTRY* cjk_case_entry(const CHARSET_INFO* cs, const uint8_t* p,
                                                  unsigned length);

// Bytes of a native code: 3 above 0xFFFF, 2 above 0xFF, else 1.
[[nodiscard]] constexpr unsigned native_code_length(uint32_t code) {
  return code > 0xFFFF ? 3 : code > 0xFF ? 2 : 1;
}

// Writes the native_code_length(code) bytes of code at dst, high byte first.
void put_native_code(uint32_t code, uint8_t* dst);

}  // namespace quarn::charset

#endif  // CHARSET_MULTIBYTE_CJK_CASE_PAGES_H_
