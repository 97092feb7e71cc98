// Compare, hash, case-insensitive compare and substring search of the simple collations, their
// init, and the table qn_collation_ops_8bit_simple.
#include "single_byte/collation_8bit.h"

#include <algorithm>

#include "catalogue/charset_ops_tables.h"
#include "single_byte/charset_8bit.h"

namespace {

// The sign of compare_pad when a text's tail weighs otherwise than the space.
int tail_order(const uint8_t* weights, const uint8_t* tail, size_t length, bool a_is_longer) {
  // The tail is judged by weight and not by byte value, so a byte that weighs the same as the
  // space counts as padding.
  const uint8_t space = weights[u8' '];
  for (size_t i = 0; i < length; ++i) {
    const uint8_t weight = weights[tail[i]];
    // With a tail weight of 9 and a space weight of 32, a longer a gives true == true, so -1 (a is
    // smaller); a longer b gives true == false, so 1.
    if (weight != space) return (weight < space) == a_is_longer ? -1 : 1;
  }
  return 0;
}

}  // namespace

bool qn_collation_init_8bit(CHARSET_INFO* cs, QN_CHARSET_LOADER*, QN_CHARSET_ERRMSG*) {
  const uint8_t* const weights = cs->collation_map;
  if (weights == nullptr) return true;
  // The cap keeps the starting index inside the 256-entry map whatever the field held: 0xFFFF
  // starts the search at byte 255.
  unsigned largest = static_cast<unsigned>(std::min<uint64_t>(cs->max_sort_code, 255));
  unsigned smallest = static_cast<unsigned>(std::min<uint64_t>(cs->min_sort_code, 255));
  for (unsigned byte = 0; byte < 256; ++byte) {
    // The strict comparison lets the current byte win a tie: if Z and z share the greatest weight,
    // a search that starts at 0 ends at 0x5A, and one that starts at 0x7A stays there.
    if (weights[byte] > weights[largest]) largest = byte;
    if (weights[byte] < weights[smallest]) smallest = byte;
  }
  // Exported records are read without init: theirs already hold the results.
  if (cs->max_sort_code != largest) cs->max_sort_code = largest;
  if (cs->min_sort_code != smallest) cs->min_sort_code = smallest;
  return false;
}

int qn_compare_8bit(const CHARSET_INFO* cs, const uint8_t* a, size_t alen, const uint8_t* b,
                    size_t blen, bool b_is_prefix) {
  const uint8_t* const weights = cs->collation_map;
  const size_t common = std::min(alen, blen);
  // The loop must go on past the first unequal bytes, because different bytes can weigh the same,
  // as "a" and "A" do in a case-insensitive map.
  for (size_t i = qn_common_prefix_length(a, b, common); i < common; ++i) {
    // Both weights are promoted to int, so the difference lies in -255..255 and cannot wrap.
    if (weights[a[i]] != weights[b[i]]) return weights[a[i]] - weights[b[i]];
  }
  // The flag works one way only: "abc" against the prefix "ab" gives 0, but "ab" against "abc"
  // still gives -1.
  if (alen == blen || (b_is_prefix && blen < alen)) return 0;
  return alen > blen ? 1 : -1;
}

int qn_compare_pad_8bit(const CHARSET_INFO* cs, const uint8_t* a, size_t alen, const uint8_t* b,
                        size_t blen) {
  const uint8_t* const weights = cs->collation_map;
  const size_t common = std::min(alen, blen);
  for (size_t i = qn_common_prefix_length(a, b, common); i < common; ++i) {
    if (weights[a[i]] != weights[b[i]]) return weights[a[i]] - weights[b[i]];
  }
  // Equal lengths leave an empty tail, for which tail_order returns 0.
  return alen >= blen ? tail_order(weights, a + common, alen - common, true)
                      : tail_order(weights, b + common, blen - common, false);
}

void qn_hash_8bit(const CHARSET_INFO* cs, const uint8_t* key, size_t length, uint64_t* nr1,
                  uint64_t* nr2) {
  const uint8_t* const weights = cs->collation_map;
  // Texts that differ only in trailing spaces are equal to qn_compare_pad_8bit, so they must leave
  // the same accumulators.
  length = qn_length_without_trailing_spaces_8bit(cs, reinterpret_cast<const char*>(key), length);
  uint64_t a1 = *nr1;
  uint64_t a2 = *nr2;
  // The accumulators start from the caller's values and each step feeds on the last, so the order
  // of the bytes matters and several keys can be chained into one hash.
  for (size_t i = 0; i < length; ++i) qn_hash_step(a1, a2, weights[key[i]]);
  *nr1 = a1;
  *nr2 = a2;
}

int qn_compare_nocase_cstr_8bit(const CHARSET_INFO* cs, const char* a, const char* b) {
  const uint8_t* const upper = cs->upper_map;
  const auto* p = reinterpret_cast<const unsigned char*>(a);
  const auto* q = reinterpret_cast<const unsigned char*>(b);
  for (;; ++p, ++q) {
    // A text that ends first differs here through its zero byte: "ab" against "abc" gives upper[0]
    // - upper['c']. This relies on upper_map giving no other byte the zero byte's entry.
    if (upper[*p] != upper[*q]) return upper[*p] - upper[*q];
    if (*p == 0) return 0;
  }
}

unsigned qn_find_substring_8bit(const CHARSET_INFO* cs, const char* text, size_t length,
                                const char* needle, size_t needle_length, QN_SUBSTRING_MATCH* match,
                                unsigned) {
  if (needle_length > length) return 0;
  const uint8_t* const weights = cs->collation_map;
  const auto* t = reinterpret_cast<const unsigned char*>(text);
  const auto* n = reinterpret_cast<const unsigned char*>(needle);
  // Adding to start, instead of subtracting the lengths, keeps the bound free of unsigned wrap.
  // With 5 bytes of text and a needle of 2, the starts are 0 to 3.
  for (size_t start = 0; start + needle_length <= length; ++start) {
    size_t i = 0;
    while (i < needle_length && weights[t[start + i]] == weights[n[i]]) ++i;
    if (i == needle_length) {
      if (match != nullptr) {
        // One byte is one character here, so the offset serves as both numbers.
        match->byte_offset = static_cast<uint32_t>(start);
        match->char_count = static_cast<uint32_t>(start);
      }
      return 1;
    }
  }
  return 0;
}

bool qn_can_propagate_always(const CHARSET_INFO*, const uint8_t*, size_t) { return true; }

bool qn_can_propagate_never(const CHARSET_INFO*, const uint8_t*, size_t) { return false; }

// The initialisers are positional, so their order must follow the fields of QN_COLLATION_OPS.
// constinit makes the table ready before any dynamic initialiser runs.
constinit const QN_COLLATION_OPS qn_collation_ops_8bit_simple = {
    &qn_collation_init_8bit,
    nullptr,
    &qn_compare_8bit,
    &qn_compare_pad_8bit,
    &qn_make_sort_key_8bit,
    &qn_sort_key_length_simple,
    &qn_like_bounds_simple,
    &qn_wildcmp_8bit,
    &qn_compare_nocase_cstr_8bit,
    &qn_find_substring_8bit,
    &qn_hash_8bit,
    &qn_can_propagate_always,
};
