// Looking code points up in the Unicode case pages, and the weight of the general collations.
#ifndef CHARSET_UNICODE_CASE_LOOKUP_H_
#define CHARSET_UNICODE_CASE_LOOKUP_H_

#include <cstdint>

#include "qn_charset_info.h"
#include "records/charset_state.h"

namespace quarn::charset {

// The weight of code points above the pages' largest.
inline constexpr uint32_t kReplacementWeight = 0xFFFD;

// The entry of a code point; nullptr when it lies above the largest or its page is missing.
[[nodiscard]] inline const QN_CASE_ENTRY* case_entry(const QN_CASE_PAGES& pages, uint64_t code) {
  if (code > pages.largest) return nullptr;
  const QN_CASE_ENTRY* page = pages.pages[code >> 8];
  return page != nullptr ? &page[code & 0xFF] : nullptr;
}

[[nodiscard]] inline uint64_t upper_of(const QN_CASE_PAGES& pages, uint64_t code) {
  const QN_CASE_ENTRY* entry = case_entry(pages, code);
  return entry != nullptr ? entry->upper : code;
}

[[nodiscard]] inline uint64_t lower_of(const QN_CASE_PAGES& pages, uint64_t code) {
  const QN_CASE_ENTRY* entry = case_entry(pages, code);
  return entry != nullptr ? entry->lower : code;
}

// The general weight: 0xFFFD above the largest, the code point where its page is missing,
// else the sort field, or the lower field with lower_weights.
[[nodiscard]] inline uint64_t general_weight(const QN_CASE_PAGES& pages, uint64_t code,
                                             bool lower_weights) {
  if (code > pages.largest) return kReplacementWeight;
  const QN_CASE_ENTRY* page = pages.pages[code >> 8];
  if (page == nullptr) return code;
  return lower_weights ? page[code & 0xFF].lower : page[code & 0xFF].sort;
}

// Whether a record's general collation weighs by the lower field.
[[nodiscard]] inline bool weighs_lower(const CHARSET_INFO& cs) {
  return (state_bits(cs) & CS_STATE_LOWER_WEIGHTS) != 0;
}

}  // namespace quarn::charset

#endif  // CHARSET_UNICODE_CASE_LOOKUP_H_
