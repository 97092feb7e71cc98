/*
 * Binary-searches two tables through one shared template, so both must stay sorted by ascending
 * code point or lookups will miss entries they hold.
 */
#include "uca/unicode_decompositions.h"

#include <algorithm>

namespace {

// The entry of code in a table sorted by code, or NULL.
template <typename Entry>
const Entry* find_code(const Entry* table, size_t count, uint64_t code) {
  const Entry* end = table + count;
  const Entry* entry = std::lower_bound(
      table, end, code, [](const Entry& e, uint64_t wanted) { return e.code < wanted; });
  // The search stops at the first entry not below code, which can be the end or a larger code;
  // neither counts as found.
  return entry != end && entry->code == code ? entry : nullptr;
}

}  // namespace

const QN_UNICODE_DECOMPOSITION* qn_unicode_decomposition_find(uint64_t code) {
  return find_code(qn_unicode_decompositions, qn_unicode_decompositions_count, code);
}

uint32_t qn_unicode_combining_class(uint64_t code) {
  const QN_UNICODE_COMBINING_CLASS* entry =
      find_code(qn_unicode_combining_classes, qn_unicode_combining_classes_count, code);
  return entry != nullptr ? entry->combining_class : 0;
}
