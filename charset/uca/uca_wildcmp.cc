// LIKE matching for every Unicode collation table, with the collation's equality of two code
// points.
#include <algorithm>

#include "records/wildcard_depth.h"
#include "uca/uca_collation_ops.h"

namespace {

// Whether two 4.0.0 or 5.2.0 slots hold the same weights (each read only within its length).
bool same_primaries(const QN_UCA_DATA* uca, uint64_t a, uint64_t b) {
  const uint16_t* wa = qn_uca_table_weights(uca, a);
  const uint16_t* wb = qn_uca_table_weights(uca, b);
  if (wa == nullptr || wb == nullptr) return false;
  const size_t la = uca->page_lengths[a >> 8];
  const size_t lb = uca->page_lengths[b >> 8];
  const size_t shorter = std::min(la, lb);
  for (size_t i = 0; i < shorter; ++i) {
    if (wa[i] != wb[i]) return false;
    if (wa[i] == 0) return true;
  }
  return (la <= shorter || wa[shorter] == 0) && (lb <= shorter || wb[shorter] == 0);
}

// Whether two 9.0.0 code points have the same non-zero weights at each compared level. The
// pages hold three levels; a fourth compares as equal.
bool same_elements(const CHARSET_INFO* cs, uint64_t a, uint64_t b) {
  const QN_UCA_DATA* uca = cs->uca_data;
  const uint16_t* pa = qn_uca_page(uca, a);
  const uint16_t* pb = qn_uca_page(uca, b);
  if (pa == nullptr || pb == nullptr) return false;
  const unsigned na = qn_uca900_element_count(pa, a);
  const unsigned nb = qn_uca900_element_count(pb, b);
  if (na != 0 && nb != 0) {
    const uint16_t first_a = qn_uca900_weight(pa, a, 0, 0);
    const uint16_t first_b = qn_uca900_weight(pb, b, 0, 0);
    if (first_a != 0 && first_b != 0 && first_a != first_b) return false;
  }
  const unsigned levels = std::min<unsigned>(cs->compare_levels, 3);
  for (unsigned level = 0; level < levels; ++level) {
    unsigned i = 0;
    unsigned j = 0;
    for (;;) {
      while (i < na && qn_uca900_weight(pa, a, i, level) == 0) ++i;
      while (j < nb && qn_uca900_weight(pb, b, j, level) == 0) ++j;
      if (i == na || j == nb) break;
      if (qn_uca900_weight(pa, a, i, level) != qn_uca900_weight(pb, b, j, level)) return false;
      ++i;
      ++j;
    }
    if (i != na || j != nb) return false;
  }
  return true;
}

// Reads one character of [*p, end); false when none decodes.
bool read(const CHARSET_INFO* cs, const char** p, const char* end, uint64_t* code) {
  const auto* from = reinterpret_cast<const uint8_t*>(*p);
  const int used =
      cs->charset_ops->decode_char(cs, code, from, reinterpret_cast<const uint8_t*>(end));
  if (used <= 0) return false;
  *p += used;
  return true;
}

// Failed after reaching this level's many wildcard where the unbounded search answered 1. The
// fixed part after the caller's many matches one character per item, so a later start only
// hands this many a later position, from which it fails too: the caller tries no more starts.
constexpr int kNoMatchAfterMany = 2;

// 0, 1 or -1 as qn_wildcmp_uca_level, or kNoMatchAfterMany.
int match_level(const CHARSET_INFO* cs, const char* text, const char* text_end, const char* pattern,
                const char* pattern_end, int escape, int one, int many, int level) {
  if (quarn::charset::wildcard_depth_refused(level)) return -1;
  if (pattern == pattern_end) return text == text_end ? 0 : 1;
  const auto is = [](uint64_t code, int value) { return value >= 0 && code == uint64_t(value); };
  uint64_t w = 0;
  uint64_t s = 0;

  // The fixed part, up to the first many.
  for (;;) {
    if (!read(cs, &pattern, pattern_end, &w)) return 1;
    if (is(w, many)) break;
    const bool literal = is(w, escape) && pattern != pattern_end;
    if (literal && !read(cs, &pattern, pattern_end, &w)) return 1;
    if (!read(cs, &text, text_end, &s)) return 1;
    if ((literal || !is(w, one)) && qn_uca_chars_differ(cs, s, w) != 0) return 1;
    if (pattern == pattern_end) return text == text_end ? 0 : 1;
  }

  // Further many and one wildcards; each one takes a character.
  for (;;) {
    if (pattern == pattern_end) return 0;
    if (!read(cs, &pattern, pattern_end, &w)) return kNoMatchAfterMany;
    if (is(w, many)) continue;
    if (!is(w, one)) break;
    if (!read(cs, &text, text_end, &s)) return kNoMatchAfterMany;
  }
  if (text == text_end) return -1;
  if (is(w, escape) && pattern != pattern_end && !read(cs, &pattern, pattern_end, &w)) {
    return kNoMatchAfterMany;
  }

  // Try the rest of the pattern after each text character equal to w.
  bool stop_trying = false;
  while (text != text_end) {
    if (!read(cs, &text, text_end, &s)) return kNoMatchAfterMany;
    // After a final failure only the reading goes on: an undecodable character still answers 1.
    if (stop_trying || qn_uca_chars_differ(cs, s, w) != 0) continue;
    const int rest =
        match_level(cs, text, text_end, pattern, pattern_end, escape, one, many, level + 1);
    if (rest <= 0) return rest;
    stop_trying = rest == kNoMatchAfterMany;
  }
  return -1;
}

}  // namespace

int qn_uca_chars_differ(const CHARSET_INFO* cs, uint64_t a, uint64_t b) {
  if (a == b) return 0;
  const bool same = cs->uca_data->version == QN_UCA_900 ? same_elements(cs, a, b)
                                                        : same_primaries(cs->uca_data, a, b);
  return same ? 0 : 1;
}

int qn_wildcmp_uca(const CHARSET_INFO* cs, const char* text, const char* text_end,
                   const char* pattern, const char* pattern_end, int escape, int one, int many) {
  return qn_wildcmp_uca_level(cs, text, text_end, pattern, pattern_end, escape, one, many, 1);
}

int qn_wildcmp_uca_level(const CHARSET_INFO* cs, const char* text, const char* text_end,
                         const char* pattern, const char* pattern_end, int escape, int one,
                         int many, int level) {
  const int result =
      match_level(cs, text, text_end, pattern, pattern_end, escape, one, many, level);
  return result == kNoMatchAfterMany ? 1 : result;
}
