// The general collations of utf8mb3 and utf8mb4 and the operation tables of their general and
// _bin collations.
#include <algorithm>
#include <cstring>

#include "binary/binary_ops.h"
#include "catalogue/charset_ops_tables.h"
#include "multibyte/mb_ops.h"
#include "qn_string_ops.h"
#include "single_byte/collation_8bit.h"
#include "tables/unicode_case_pages.h"
#include "unicode/case_lookup.h"
#include "unicode/shared_prefix.h"
#include "unicode/unicode_engines.h"
#include "unicode/utf8_codec.h"
#include "unicode/utf8_collation_ops.h"
#include "unicode/utf8_ops.h"
#include "unicode/weight_walk.h"

namespace {

using quarn::charset::general_weight;
using quarn::charset::weighs_lower;
using quarn::charset::utf8::Form;

// The characters of a utf8mb3 or utf8mb4 text and their general weights.
template <Form form>
struct Utf8_reader : quarn::charset::Rest_decides {
  // Borrowed from the record, whose unicode_case_info must not be null; the reader must not
  // outlive those pages.
  const QN_CASE_PAGES& pages;
  // Fixed once for the whole walk, so both texts are weighed by the same case field.
  bool lower;

  explicit Utf8_reader(const CHARSET_INFO* cs)
      : pages(*cs->unicode_case_info), lower(weighs_lower(*cs)) {}

  // Invalid and cut sequences both give 0, without the codec's distinction between them, and leave
  // the weight unset.
  int next(const uint8_t* p, const uint8_t* end, uint64_t* weight) const {
    uint32_t code = 0;
    const int used = quarn::charset::utf8::decode<form>(&code, p, end);
    if (used <= 0) return 0;
    *weight = general_weight(pages, code, lower);
    return used;
  }
};

// Skips the characters that both texts share before any weighing. Identical characters weigh the
// same, so the skip cannot change the order.
template <Form form>
int compare_general(const CHARSET_INFO* cs, const uint8_t* a, size_t alen, const uint8_t* b,
                    size_t blen, bool b_is_prefix) {
  // A side used up by the skip compares by the remaining lengths, as after the walk.
  const size_t skip = quarn::charset::shared_characters_length<form>(a, b, std::min(alen, blen));
  return quarn::charset::compare_weights(Utf8_reader<form>(cs), a + skip, alen - skip, b + skip,
                                         blen - skip, b_is_prefix);
}

// The longer text's remaining bytes against the space.
template <Form form>
int compare_pad_general(const CHARSET_INFO* cs, const uint8_t* a, size_t alen, const uint8_t* b,
                        size_t blen) {
  // The ends are taken before a and b move past the shared characters.
  const uint8_t* const a_end = a + alen;
  const uint8_t* const b_end = b + blen;
  const size_t skip = quarn::charset::shared_characters_length<form>(a, b, std::min(alen, blen));
  a += skip;
  b += skip;
  int result = 0;
  // True means that the walk has settled the order; otherwise what is left of the longer text
  // decides.
  if (quarn::charset::walk_equal_weights(Utf8_reader<form>(cs), a, a_end, b, b_end, &result)) {
    return result;
  }
  const bool a_longer = a_end - a > b_end - b;
  const uint8_t* tail = a_longer ? a : b;
  const uint8_t* const tail_end = a_longer ? a_end : b_end;
  // Single bytes are enough here: each byte of a multibyte character is 0x80 or more, so it
  // differs from the space and sorts above it.
  for (; tail < tail_end; ++tail) {
    // The sign follows the side that owns the tail. A tab after a's text is below the space and
    // gives -1, the same tab after b's gives 1, and an exclamation mark after a's gives 1.
    if (*tail != ' ') return (*tail < ' ') == a_longer ? -1 : 1;
  }
  return 0;
}

// Hashes weights rather than bytes, so characters that the collation holds equal hash alike, and
// drops trailing spaces because compare_pad ignores them. nr1 and nr2 are both input and output,
// which lets a caller chain several keys; they are stored even when an invalid sequence ends the
// loop early.
template <Form form>
void hash_general(const CHARSET_INFO* cs, const uint8_t* key, size_t length, uint64_t* nr1,
                  uint64_t* nr2) {
  while (length > 0 && key[length - 1] == ' ') --length;
  const uint8_t* p = key;
  const uint8_t* const end = key + length;
  const QN_CASE_PAGES& pages = *cs->unicode_case_info;
  const bool lower = weighs_lower(*cs);
  uint64_t m1 = *nr1;
  uint64_t m2 = *nr2;
  while (p < end) {
    uint32_t code = 0;
    const int char_length = quarn::charset::utf8::decode<form>(&code, p, end);
    if (char_length <= 0) break;
    const uint64_t weight = general_weight(pages, code, lower);
    // The low byte goes first. The order and number of steps are part of the hash value: a weight
    // of 0x1F600 in utf8mb4 feeds 00, F6 and 01, while one up to 0xFFFF feeds two bytes.
    qn_hash_step(m1, m2, weight & 0xFF);
    qn_hash_step(m1, m2, weight >> 8 & 0xFF);
    if (form == Form::mb4 && weight > 0xFFFF) qn_hash_step(m1, m2, weight >> 16 & 0xFF);
    p += char_length;
  }
  *nr1 = m1;
  *nr2 = m2;
}

// The lower-case code point of the character at p, or false for an invalid sequence. Bytes
// after the lead are tested one by one, so the text's NUL ends any sequence.
template <Form form>
bool lowered(const CHARSET_INFO* cs, const char*& p, uint64_t* code) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(p);
  if (bytes[0] < 0x80) {
    *code = qn_case_pages_default.pages[0][bytes[0]].lower;
    ++p;
    return true;
  }
  uint32_t value = 0;
  // The null end is never read, because the unbounded decoder relies on the NUL instead. On
  // failure p stays where it was.
  const int length = quarn::charset::utf8::decode<form, false>(&value, bytes, nullptr);
  if (length <= 0) return false;
  *code = quarn::charset::lower_of(*cs->unicode_case_info, value);
  p += length;
  return true;
}

// Compares character by character until a lowered code differs or a text ends. The result's sign
// carries the order; its size has no fixed range.
template <Form form>
int compare_nocase_cstr_general(const CHARSET_INFO* cs, const char* a, const char* b) {
  for (;;) {
    const auto a_byte = static_cast<unsigned char>(*a);
    const auto b_byte = static_cast<unsigned char>(*b);
    // A text that ends first sorts first: "ab" against "abc" gives 0 - 99 = -99, and two ends
    // together give 0.
    if (a_byte == 0 || b_byte == 0) return a_byte - b_byte;
    // Kept because a may already have moved on when b fails to decode; the byte comparison must
    // restart at the same character in both texts.
    const char* const a_start = a;
    const char* const b_start = b;
    uint64_t a_code = 0;
    uint64_t b_code = 0;
    if (!lowered<form>(cs, a, &a_code) || !lowered<form>(cs, b, &b_code)) {
      // From here on, case counts.
      return std::strcmp(a_start, b_start);
    }
    // The casts come before the subtraction because the unsigned 64-bit difference would wrap;
    // 0x61 against 0x62 gives -1.
    if (a_code != b_code) return static_cast<int>(a_code) - static_cast<int>(b_code);
  }
}

}  // namespace

int qn_compare_utf8mb3_general(const CHARSET_INFO* cs, const uint8_t* a, size_t alen,
                               const uint8_t* b, size_t blen, bool b_is_prefix) {
  return compare_general<Form::mb3>(cs, a, alen, b, blen, b_is_prefix);
}

int qn_compare_utf8mb4_general(const CHARSET_INFO* cs, const uint8_t* a, size_t alen,
                               const uint8_t* b, size_t blen, bool b_is_prefix) {
  return compare_general<Form::mb4>(cs, a, alen, b, blen, b_is_prefix);
}

int qn_compare_pad_utf8mb3_general(const CHARSET_INFO* cs, const uint8_t* a, size_t alen,
                                   const uint8_t* b, size_t blen) {
  return compare_pad_general<Form::mb3>(cs, a, alen, b, blen);
}

int qn_compare_pad_utf8mb4_general(const CHARSET_INFO* cs, const uint8_t* a, size_t alen,
                                   const uint8_t* b, size_t blen) {
  return compare_pad_general<Form::mb4>(cs, a, alen, b, blen);
}

void qn_hash_utf8mb3_general(const CHARSET_INFO* cs, const uint8_t* key, size_t length,
                             uint64_t* nr1, uint64_t* nr2) {
  hash_general<Form::mb3>(cs, key, length, nr1, nr2);
}

void qn_hash_utf8mb4_general(const CHARSET_INFO* cs, const uint8_t* key, size_t length,
                             uint64_t* nr1, uint64_t* nr2) {
  hash_general<Form::mb4>(cs, key, length, nr1, nr2);
}

// Rounds up to whole characters of three bytes: 10 bytes give 4 characters and 8 key bytes. The
// division must come before the doubling, or 3 bytes would give 3 instead of 2.
size_t qn_sort_key_length_utf8mb3_general(const CHARSET_INFO*, size_t length) {
  return (length + 2) / 3 * 2;
}

// With four bytes to a character, 10 bytes give 3 characters and 6 key bytes.
size_t qn_sort_key_length_utf8mb4_general(const CHARSET_INFO*, size_t length) {
  return (length + 3) / 4 * 2;
}

int qn_compare_nocase_cstr_utf8mb3_general(const CHARSET_INFO* cs, const char* a, const char* b) {
  return compare_nocase_cstr_general<Form::mb3>(cs, a, b);
}

int qn_compare_nocase_cstr_utf8mb4_general(const CHARSET_INFO* cs, const char* a, const char* b) {
  return compare_nocase_cstr_general<Form::mb4>(cs, a, b);
}

// Names its decoder instead of taking the one in the record's table, so a record with another
// codec is still read as UTF-8. The 1 is the starting recursion level.
int qn_wildcmp_utf8mb3_general(const CHARSET_INFO* cs, const char* text, const char* text_end,
                               const char* pattern, const char* pattern_end, int escape, int one,
                               int many) {
  return quarn::charset::wildcmp_unicode_decoded(&qn_decode_char_utf8mb3, cs, text, text_end,
                                                 pattern, pattern_end, escape, one, many,
                                                 cs->unicode_case_info, 1);
}

// Decodes through cs->charset_ops, unlike the utf8mb3 function, so the record's own decoder must
// be the one for utf8mb4.
int qn_wildcmp_utf8mb4_general(const CHARSET_INFO* cs, const char* text, const char* text_end,
                               const char* pattern, const char* pattern_end, int escape, int one,
                               int many) {
  return qn_wildcmp_unicode_level(cs, text, text_end, pattern, pattern_end, escape, one, many,
                                  cs->unicode_case_info, 1);
}

constinit const QN_COLLATION_OPS qn_collation_ops_utf8mb3_general = utf8mb3_general_collation_ops();

// The entries are positional and must follow the member order of QN_COLLATION_OPS. Comparison and
// hash are the shared multibyte _bin functions, while the sort key functions are those of the
// general collation.
constinit const QN_COLLATION_OPS qn_collation_ops_utf8mb3_bin = {
    nullptr,
    nullptr,
    &qn_compare_mb_bin,
    &qn_compare_pad_mb_bin,
    &qn_make_sort_key_unicode,
    &qn_sort_key_length_utf8mb3_general,
    &qn_like_bounds_mb,
    &qn_wildcmp_mb_bin,
    &qn_compare_nocase_cstr_mb_bin,
    &qn_find_substring_mb,
    &qn_hash_mb_bin,
    &qn_can_propagate_always,
};

// Slot for slot the layout of the utf8mb3 general table, with the functions that depend on the
// form replaced; a change to one table usually concerns the other.
constinit const QN_COLLATION_OPS qn_collation_ops_utf8mb4_general = {
    nullptr,
    nullptr,
    &qn_compare_utf8mb4_general,
    &qn_compare_pad_utf8mb4_general,
    &qn_make_sort_key_unicode,
    &qn_sort_key_length_utf8mb4_general,
    &qn_like_bounds_mb,
    &qn_wildcmp_utf8mb4_general,
    &qn_compare_nocase_cstr_utf8mb4_general,
    &qn_find_substring_mb,
    &qn_hash_utf8mb4_general,
    &qn_can_propagate_never,
};

// Unlike utf8mb3_bin, this table takes its sort keys from the full_bin pair. The key maker and the
// length function belong together and should change together.
constinit const QN_COLLATION_OPS qn_collation_ops_utf8mb4_bin = {
    nullptr,
    nullptr,
    &qn_compare_mb_bin,
    &qn_compare_pad_mb_bin,
    &qn_make_sort_key_unicode_full_bin,
    &qn_sort_key_length_unicode_full_bin,
    &qn_like_bounds_mb,
    &qn_wildcmp_mb_bin,
    &qn_compare_nocase_cstr_mb_bin,
    &qn_find_substring_mb,
    &qn_hash_mb_bin,
    &qn_can_propagate_always,
};
