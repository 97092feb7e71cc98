// The general and _bin collations of utf16 (and utf16le), utf32 and ucs2, and their operation
// tables.
#include <algorithm>
#include <climits>
#include <cstring>
#include <type_traits>

#include "catalogue/charset_ops_tables.h"
#include "multibyte/mb_ops.h"
#include "single_byte/collation_8bit.h"
#include "unicode/case_lookup.h"
#include "unicode/unicode_engines.h"
#include "unicode/wide_codec.h"
#include "unicode/wide_ops.h"

namespace {

using quarn::charset::general_weight;

int clamped(ptrdiff_t value) {
  return static_cast<int>(std::clamp<ptrdiff_t>(value, INT_MIN, INT_MAX));
}

int compare_rest(const uint8_t* a, const uint8_t* a_end, const uint8_t* b, const uint8_t* b_end) {
  const ptrdiff_t a_left = a_end - a;
  const ptrdiff_t b_left = b_end - b;
  const size_t common = static_cast<size_t>(std::min(a_left, b_left));
  const int order = common == 0 ? 0 : std::memcmp(a, b, common);
  return order != 0 ? order : clamped(a_left - b_left);
}

// How a collation reads one character: next() answers its bytes (> 0) and weight, or 0 where
// the remaining bytes make no character; what happens then is the collation's.
struct Utf16_reader {
  const CHARSET_INFO* cs;
  bool general;
  int next(const uint8_t* p, const uint8_t* end, uint64_t* weight) const {
    uint64_t code = 0;
    const int used = cs->charset_ops->decode_char(cs, &code, p, end);
    if (used <= 0) return 0;
    *weight = general ? general_weight(*cs->unicode_case_info, code, false) : code;
    return used;
  }
};

// Whole big-endian units, without a validity test.
struct Utf32_reader {
  const CHARSET_INFO* cs;
  bool general;
  int next(const uint8_t* p, const uint8_t* end, uint64_t* weight) const {
    if (end - p < 4) return 0;
    const uint32_t unit = quarn::charset::wide::unit32(p);
    *weight = general ? general_weight(*cs->unicode_case_info, unit, false) : unit;
    return 4;
  }
};

struct Ucs2_reader {
  const CHARSET_INFO* cs;
  bool general;
  int next(const uint8_t* p, const uint8_t* end, uint64_t* weight) const {
    if (end - p < 2) return 0;
    const uint32_t unit = static_cast<uint32_t>(p[0] << 8 | p[1]);
    *weight = general ? general_weight(*cs->unicode_case_info, unit, false) : unit;
    return 2;
  }
};

// What decides where a character does not read: the bytes of both remainders, or, for ucs2,
// the next byte of each side (both sides then hold a byte: a used-up side ends the walk first).
template <typename Reader>
int undecided(const uint8_t* a, const uint8_t* a_end, const uint8_t* b, const uint8_t* b_end) {
  if constexpr (std::is_same_v<Reader, Ucs2_reader>) {
    (void)a_end;
    (void)b_end;
    return *a - *b;
  } else {
    return compare_rest(a, a_end, b, b_end);
  }
}

// Walks both texts while their characters weigh the same; true with *result when a difference
// or a character that does not read decided, false when a side was used up.
template <typename Reader>
bool walk(const Reader& reader, const uint8_t*& a, const uint8_t* a_end, const uint8_t*& b,
          const uint8_t* b_end, int* result) {
  while (a < a_end && b < b_end) {
    uint64_t a_weight = 0;
    uint64_t b_weight = 0;
    const int a_used = reader.next(a, a_end, &a_weight);
    const int b_used = reader.next(b, b_end, &b_weight);
    if (a_used <= 0 || b_used <= 0) {
      *result = undecided<Reader>(a, a_end, b, b_end);
      return true;
    }
    if (a_weight != b_weight) {
      *result = a_weight > b_weight ? 1 : -1;
      return true;
    }
    a += a_used;
    b += b_used;
  }
  return false;
}

template <typename Reader>
int compare_texts(const Reader& reader, const uint8_t* a, size_t alen, const uint8_t* b,
                  size_t blen, bool b_is_prefix) {
  if (alen == 0 || blen == 0) {
    return b_is_prefix ? -clamped(static_cast<ptrdiff_t>(blen))
                       : clamped(static_cast<ptrdiff_t>(alen) - static_cast<ptrdiff_t>(blen));
  }
  const uint8_t* const a_end = a + alen;
  const uint8_t* const b_end = b + blen;
  int result = 0;
  if (walk(reader, a, a_end, b, b_end, &result)) return result;
  return b_is_prefix ? -clamped(b_end - b) : clamped((a_end - a) - (b_end - b));
}

// The longer text's remaining characters against the space: the first other one decides (a
// character that does not read ends it as equal).
template <typename Reader>
int compare_pad_texts(const Reader& reader, const uint8_t* a, size_t alen, const uint8_t* b,
                      size_t blen) {
  const uint8_t* const a_end = a + alen;
  const uint8_t* const b_end = b + blen;
  int result = 0;
  if (walk(reader, a, a_end, b, b_end, &result)) return result;
  const bool a_longer = a_end - a > b_end - b;
  const uint8_t* tail = a_longer ? a : b;
  const uint8_t* const tail_end = a_longer ? a_end : b_end;
  const Reader code_reader{reader.cs, false};
  while (tail < tail_end) {
    uint64_t code = 0;
    const int used = code_reader.next(tail, tail_end, &code);
    if (used <= 0) return 0;
    if (code != ' ') return (code < ' ') == a_longer ? -1 : 1;
    tail += used;
  }
  return 0;
}

void mix_bytes(const uint8_t* p, const uint8_t* end, uint64_t* nr1, uint64_t* nr2) {
  uint64_t m1 = *nr1;
  uint64_t m2 = *nr2;
  for (; p < end; ++p) qn_hash_step(m1, m2, *p);
  *nr1 = m1;
  *nr2 = m2;
}

// Each character's weight, low byte first (two bytes) or most significant first (four).
template <typename Reader>
void mix_weights(const Reader& reader, const uint8_t* p, const uint8_t* end, int bytes,
                 uint64_t* nr1, uint64_t* nr2) {
  uint64_t m1 = *nr1;
  uint64_t m2 = *nr2;
  for (;;) {
    uint64_t weight = 0;
    const int used = reader.next(p, end, &weight);
    if (used <= 0) break;
    if (bytes == 2) {
      qn_hash_step(m1, m2, weight & 0xFF);
      qn_hash_step(m1, m2, weight >> 8 & 0xFF);
    } else {
      for (int shift = 24; shift >= 0; shift -= 8) qn_hash_step(m1, m2, weight >> shift & 0xFF);
    }
    p += used;
  }
  *nr1 = m1;
  *nr2 = m2;
}

size_t without_spaces(const CHARSET_INFO* cs, const uint8_t* key, size_t length) {
  return cs->charset_ops->length_without_trailing_spaces(cs, reinterpret_cast<const char*>(key),
                                                         length);
}

}  // namespace

int qn_compare_utf16_general(const CHARSET_INFO* cs, const uint8_t* a, size_t alen,
                             const uint8_t* b, size_t blen, bool b_is_prefix) {
  return compare_texts(Utf16_reader{cs, true}, a, alen, b, blen, b_is_prefix);
}

int qn_compare_utf16_bin(const CHARSET_INFO* cs, const uint8_t* a, size_t alen, const uint8_t* b,
                         size_t blen, bool b_is_prefix) {
  return compare_texts(Utf16_reader{cs, false}, a, alen, b, blen, b_is_prefix);
}

int qn_compare_utf32_general(const CHARSET_INFO* cs, const uint8_t* a, size_t alen,
                             const uint8_t* b, size_t blen, bool b_is_prefix) {
  return compare_texts(Utf32_reader{cs, true}, a, alen, b, blen, b_is_prefix);
}

int qn_compare_utf32_bin(const CHARSET_INFO* cs, const uint8_t* a, size_t alen, const uint8_t* b,
                         size_t blen, bool b_is_prefix) {
  return compare_texts(Utf32_reader{cs, false}, a, alen, b, blen, b_is_prefix);
}

int qn_compare_ucs2_general(const CHARSET_INFO* cs, const uint8_t* a, size_t alen, const uint8_t* b,
                            size_t blen, bool b_is_prefix) {
  return compare_texts(Ucs2_reader{cs, true}, a, alen, b, blen, b_is_prefix);
}

int qn_compare_ucs2_bin(const CHARSET_INFO* cs, const uint8_t* a, size_t alen, const uint8_t* b,
                        size_t blen, bool b_is_prefix) {
  return compare_texts(Ucs2_reader{cs, false}, a, alen, b, blen, b_is_prefix);
}

int qn_compare_pad_utf16_general(const CHARSET_INFO* cs, const uint8_t* a, size_t alen,
                                 const uint8_t* b, size_t blen) {
  return compare_pad_texts(Utf16_reader{cs, true}, a, alen, b, blen);
}

int qn_compare_pad_utf16_bin(const CHARSET_INFO* cs, const uint8_t* a, size_t alen,
                             const uint8_t* b, size_t blen) {
  return compare_pad_texts(Utf16_reader{cs, false}, a, alen, b, blen);
}

int qn_compare_pad_utf32_general(const CHARSET_INFO* cs, const uint8_t* a, size_t alen,
                                 const uint8_t* b, size_t blen) {
  return compare_pad_texts(Utf32_reader{cs, true}, a, alen, b, blen);
}

int qn_compare_pad_utf32_bin(const CHARSET_INFO* cs, const uint8_t* a, size_t alen,
                             const uint8_t* b, size_t blen) {
  return compare_pad_texts(Utf32_reader{cs, false}, a, alen, b, blen);
}

int qn_compare_pad_ucs2_general(const CHARSET_INFO* cs, const uint8_t* a, size_t alen,
                                const uint8_t* b, size_t blen) {
  return compare_pad_texts(Ucs2_reader{cs, true}, a, alen, b, blen);
}

int qn_compare_pad_ucs2_bin(const CHARSET_INFO* cs, const uint8_t* a, size_t alen, const uint8_t* b,
                            size_t blen) {
  return compare_pad_texts(Ucs2_reader{cs, false}, a, alen, b, blen);
}

void qn_hash_utf16_general(const CHARSET_INFO* cs, const uint8_t* key, size_t length, uint64_t* nr1,
                           uint64_t* nr2) {
  mix_weights(Utf16_reader{cs, true}, key, key + without_spaces(cs, key, length), 2, nr1, nr2);
}

void qn_hash_utf16_bin(const CHARSET_INFO* cs, const uint8_t* key, size_t length, uint64_t* nr1,
                       uint64_t* nr2) {
  mix_bytes(key, key + without_spaces(cs, key, length), nr1, nr2);
}

void qn_hash_utf32(const CHARSET_INFO* cs, const uint8_t* key, size_t length, uint64_t* nr1,
                   uint64_t* nr2) {
  mix_weights(Utf32_reader{cs, true}, key, key + without_spaces(cs, key, length), 4, nr1, nr2);
}

void qn_hash_ucs2_general(const CHARSET_INFO* cs, const uint8_t* key, size_t length, uint64_t* nr1,
                          uint64_t* nr2) {
  mix_weights(Ucs2_reader{cs, true}, key, key + without_spaces(cs, key, length), 2, nr1, nr2);
}

void qn_hash_ucs2_bin(const CHARSET_INFO* cs, const uint8_t* key, size_t length, uint64_t* nr1,
                      uint64_t* nr2) {
  mix_bytes(key, key + without_spaces(cs, key, length), nr1, nr2);
}

size_t qn_sort_key_length_utf32_general(const CHARSET_INFO*, size_t length) { return length / 2; }

int qn_wildcmp_utf16_general(const CHARSET_INFO* cs, const char* text, const char* text_end,
                             const char* pattern, const char* pattern_end, int escape, int one,
                             int many) {
  return qn_wildcmp_unicode(cs, text, text_end, pattern, pattern_end, escape, one, many,
                            cs->unicode_case_info);
}

int qn_wildcmp_utf16_bin(const CHARSET_INFO* cs, const char* text, const char* text_end,
                         const char* pattern, const char* pattern_end, int escape, int one,
                         int many) {
  return qn_wildcmp_unicode(cs, text, text_end, pattern, pattern_end, escape, one, many, nullptr);
}

int qn_wildcmp_utf32_general(const CHARSET_INFO* cs, const char* text, const char* text_end,
                             const char* pattern, const char* pattern_end, int escape, int one,
                             int many) {
  return qn_wildcmp_utf16_general(cs, text, text_end, pattern, pattern_end, escape, one, many);
}

int qn_wildcmp_utf32_bin(const CHARSET_INFO* cs, const char* text, const char* text_end,
                         const char* pattern, const char* pattern_end, int escape, int one,
                         int many) {
  return qn_wildcmp_utf16_bin(cs, text, text_end, pattern, pattern_end, escape, one, many);
}

int qn_wildcmp_ucs2_general(const CHARSET_INFO* cs, const char* text, const char* text_end,
                            const char* pattern, const char* pattern_end, int escape, int one,
                            int many) {
  return qn_wildcmp_utf16_general(cs, text, text_end, pattern, pattern_end, escape, one, many);
}

int qn_wildcmp_ucs2_bin(const CHARSET_INFO* cs, const char* text, const char* text_end,
                        const char* pattern, const char* pattern_end, int escape, int one,
                        int many) {
  return qn_wildcmp_utf16_bin(cs, text, text_end, pattern, pattern_end, escape, one, many);
}

int qn_compare_nocase_cstr_none(const CHARSET_INFO*, const char*, const char*) { return 0; }

namespace {

constexpr QN_COLLATION_OPS wide_collation_ops(
    decltype(QN_COLLATION_OPS::compare) compare, decltype(QN_COLLATION_OPS::compare_pad) pad,
    decltype(QN_COLLATION_OPS::make_sort_key) sort_key,
    decltype(QN_COLLATION_OPS::sort_key_length) key_length,
    decltype(QN_COLLATION_OPS::wildcmp) wildcmp, decltype(QN_COLLATION_OPS::hash) hash) {
  return {nullptr,
          nullptr,
          compare,
          pad,
          sort_key,
          key_length,
          &qn_like_bounds_generic,
          wildcmp,
          &qn_compare_nocase_cstr_none,
          &qn_find_substring_mb,
          hash,
          &qn_can_propagate_always};
}

}  // namespace

constinit const QN_COLLATION_OPS qn_collation_ops_utf16_general = wide_collation_ops(
    &qn_compare_utf16_general, &qn_compare_pad_utf16_general, &qn_make_sort_key_unicode,
    &qn_sort_key_length_simple, &qn_wildcmp_utf16_general, &qn_hash_utf16_general);
constinit const QN_COLLATION_OPS qn_collation_ops_utf16_bin = wide_collation_ops(
    &qn_compare_utf16_bin, &qn_compare_pad_utf16_bin, &qn_make_sort_key_unicode_full_bin,
    &qn_sort_key_length_unicode_full_bin, &qn_wildcmp_utf16_bin, &qn_hash_utf16_bin);
constinit const QN_COLLATION_OPS qn_collation_ops_utf32_general = wide_collation_ops(
    &qn_compare_utf32_general, &qn_compare_pad_utf32_general, &qn_make_sort_key_unicode,
    &qn_sort_key_length_utf32_general, &qn_wildcmp_utf32_general, &qn_hash_utf32);
constinit const QN_COLLATION_OPS qn_collation_ops_utf32_bin = wide_collation_ops(
    &qn_compare_utf32_bin, &qn_compare_pad_utf32_bin, &qn_make_sort_key_unicode_full_bin,
    &qn_sort_key_length_unicode_full_bin, &qn_wildcmp_utf32_bin, &qn_hash_utf32);
constinit const QN_COLLATION_OPS qn_collation_ops_ucs2_general = wide_collation_ops(
    &qn_compare_ucs2_general, &qn_compare_pad_ucs2_general, &qn_make_sort_key_unicode,
    &qn_sort_key_length_simple, &qn_wildcmp_ucs2_general, &qn_hash_ucs2_general);
constinit const QN_COLLATION_OPS qn_collation_ops_ucs2_bin =
    wide_collation_ops(&qn_compare_ucs2_bin, &qn_compare_pad_ucs2_bin, &qn_make_sort_key_unicode,
                       &qn_sort_key_length_simple, &qn_wildcmp_ucs2_bin, &qn_hash_ucs2_bin);
