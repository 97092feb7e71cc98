// LIKE matching and LIKE bounds of the simple collations.
#include "records/charset_state.h"
#include "records/wildcard_matcher.h"
#include "single_byte/collation_8bit.h"

namespace {

// Single bytes, equal when they weigh the same.
struct Weighed_bytes {
  // Borrowed from the record, and indexed by the unsigned value of a byte.
  const uint8_t* weights;

  size_t length(const char*, const char*) const { return 1; }
  bool equal(const char* text, size_t, const char* pattern, size_t) const {
    // Without the casts, byte 0xE9 would index entry -23 where char is signed.
    return weights[static_cast<unsigned char>(*text)] ==
           weights[static_cast<unsigned char>(*pattern)];
  }
};

}  // namespace

int qn_wildcmp_8bit(const CHARSET_INFO* cs, const char* text, const char* text_end,
                    const char* pattern, const char* pattern_end, int escape, int one, int many) {
  // The shared matcher walks the pattern; only the notion of equal characters comes from this
  // collation.
  return quarn::charset::wildcard_match(Weighed_bytes{cs->collation_map}, text, text_end, pattern,
                                        pattern_end, escape, one, many, 1);
}

bool qn_like_bounds_simple(const CHARSET_INFO* cs, const char* pattern, size_t length, char escape,
                           char one, char many, size_t result_length, char* min, char* max,
                           size_t* min_length, size_t* max_length) {
  // A null predicate means that only a many wildcard ends the prefix early.
  return qn_like_bounds_simple_until(cs, pattern, length, escape, one, many, result_length, min,
                                     max, min_length, max_length, nullptr);
}

bool qn_like_bounds_simple_until(const CHARSET_INFO* cs, const char* pattern, size_t length,
                                 char escape, char one, char many, size_t result_length, char* min,
                                 char* max, size_t* min_length, size_t* max_length,
                                 bool (*ends_prefix)(unsigned char byte)) {
  const char* p = pattern;
  const char* const pattern_end = pattern + length;
  char* const min_start = min;
  char* const min_end = min + result_length;
  // These are bytes, not weights, so the record's init must have set both codes before bounds are
  // asked for.
  const char smallest = static_cast<char>(cs->min_sort_code);
  const char largest = static_cast<char>(cs->max_sort_code);
  // The budget is in characters of the widest size: 30 bytes at 3 bytes each take in at most 10
  // pattern characters.
  size_t characters = result_length / (cs->max_char_bytes == 0 ? 1 : cs->max_char_bytes);
  for (; p != pattern_end && min != min_end && characters > 0; ++p, --characters) {
    // An escape in the last position has nothing to escape and is treated like any other pattern
    // byte.
    const bool escaped = *p == escape && p + 1 != pattern_end;
    const char literal = escaped ? p[1] : *p;
    // This is tested before p steps over an escape, so p still points into the pattern after the
    // break, as the check below the loop needs.
    if (ends_prefix != nullptr && ends_prefix(static_cast<unsigned char>(literal))) break;
    if (escaped) {
      ++p;
      *min++ = *max++ = *p;
    } else if (*p == one) {
      *min++ = smallest;
      *max++ = largest;
    } else if (*p == many) {
      break;
    } else {
      *min++ = *max++ = *p;
    }
  }
  // All three conditions hold only after a break, since the loop otherwise ends when one of them
  // fails. In that other case both lengths are the bytes written so far.
  if (p != pattern_end && min != min_end && characters > 0) {
    // A many wildcard, or a byte that ends the prefix as one does.
    *min_length = (quarn::charset::state_bits(*cs) & CS_STATE_BINARY) != 0
                      ? static_cast<size_t>(min - min_start)
                      : result_length;
    *max_length = result_length;
    // For "ab%" and 5 bytes, min becomes "ab" and three smallest bytes, max "ab" and three
    // largest; min_length is 2 with the binary state bit and 5 without it.
    while (min != min_end) {
      *min++ = smallest;
      *max++ = largest;
    }
    return false;
  }
  *min_length = *max_length = static_cast<size_t>(min - min_start);
  while (min != min_end) *min++ = *max++ = ' ';
  return false;
}
