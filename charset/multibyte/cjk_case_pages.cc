/*
 * Finds the case entry of a two- or three-byte character by using its own bytes as page and index,
 * and writes mapped codes back as bytes.
 */
#include "multibyte/cjk_case_pages.h"

namespace quarn::charset {

namespace {

constexpr uint8_t kThreeByteLead = 0x8F;
constexpr unsigned kThreeBytePages = 0x100;

}  // namespace

const QN_CASE_ENTRY* cjk_case_entry(const CHARSET_INFO* cs, const uint8_t* p, unsigned length) {
  const QN_CASE_PAGES* case_pages = cs->unicode_case_info;
  if (case_pages == nullptr || case_pages->pages == nullptr) return nullptr;
  uint64_t page = 0;
  uint8_t index = 0;
  if (length == 2) {
    page = p[0];
    index = p[1];
  } else if (length == 3 && p[0] == kThreeByteLead) {
    page = kThreeBytePages + p[1];
    index = p[2];
  } else {
    return nullptr;
  }
  // Keeps the page inside the table: with a largest code of 0xFFFF the last page is 0xFF, so every
  // 8F S T character gets no entry.
  if (page > case_pages->largest >> 8) return nullptr;
  const QN_CASE_ENTRY* entries = case_pages->pages[page];
  return entries != nullptr ? &entries[index] : nullptr;
}

void put_native_code(uint32_t code, uint8_t* dst) {
  // For 0x8FB0A1 the shifts are 16, 8 and 0, which write 8F, B0, A1.
  for (unsigned n = native_code_length(code); n != 0; --n) *dst++ = code >> (8 * (n - 1)) & 0xFF;
}

}  // namespace quarn::charset
