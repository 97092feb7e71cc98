// The general and _bin collations of utf16 (and utf16le), utf32 and ucs2, and their operation
// tables.
#include "catalogue/charset_ops_tables.h"
#include "multibyte/mb_ops.h"
#include "single_byte/collation_8bit.h"
#include "unicode/case_lookup.h"
#include "unicode/unicode_engines.h"
#include "unicode/weight_walk.h"
#include "unicode/wide_codec.h"
#include "unicode/wide_ops.h"

namespace {

using quarn::charset::general_weight;

// The readers of unicode/weight_walk.h: general weights, or code points (general false).
// Characters through the record's decoder.
struct Utf16_reader : quarn::charset::Rest_decides {
  // The base class would take the first brace value if this were a plain aggregate. The
  // constructor keeps the form {record, flag}, which compare_pad_texts also relies on when it
  // builds a second reader.
  Utf16_reader(const CHARSET_INFO* record, bool general_weights)
      : cs(record), general(general_weights) {}
  const CHARSET_INFO* cs;
  // True compares by the weights of the record's case pages, false by code points. Both go through
  // the same walk.
  bool general;
  int next(const uint8_t* p, const uint8_t* end, uint64_t* weight) const {
    uint64_t code = 0;
    const int used = cs->charset_ops->decode_char(cs, &code, p, end);
    // The decoder's negative results and its 0 become one answer, "does not read". The comparison
    // then turns to the bytes, and the hash ends its prefix here.
    if (used <= 0) return 0;
    *weight = general ? general_weight(*cs->unicode_case_info, code, false) : code;
    return used;
  }
};

// Whole big-endian units, without a validity test.
struct Utf32_reader : quarn::charset::Rest_decides {
  Utf32_reader(const CHARSET_INFO* record, bool general_weights)
      : cs(record), general(general_weights) {}
  const CHARSET_INFO* cs;
  bool general;
  // Surrogates and values above 0x10FFFF read like any other unit. Only 1 to 3 bytes left over at
  // the end do not read, and those go to the byte comparison of the base.
  int next(const uint8_t* p, const uint8_t* end, uint64_t* weight) const {
    if (end - p < 4) return 0;
    const uint32_t unit = quarn::charset::wide::unit32(p);
    *weight = general ? general_weight(*cs->unicode_case_info, unit, false) : unit;
    return 4;
  }
};

// Whole units; where either side has a single byte left, the next byte of each decides (a
// used-up side has ended the walk before, so both hold one).
struct Ucs2_reader {
  // No base class here, because this reader brings its own undecided. As a plain aggregate it
  // still accepts {record, flag}.
  const CHARSET_INFO* cs;
  bool general;
  int next(const uint8_t* p, const uint8_t* end, uint64_t* weight) const {
    if (end - p < 2) return 0;
    const uint32_t unit = static_cast<uint32_t>(p[0] << 8 | p[1]);
    *weight = general ? general_weight(*cs->unicode_case_info, unit, false) : unit;
    return 2;
  }
  // With 41 left in a and 00 41 left in b, the result is 0x41 - 0x00 = 65, so a is greater.
  int undecided(const uint8_t* a, const uint8_t*, const uint8_t* b, const uint8_t*) const {
    return *a - *b;
  }
};

// The longer text's remaining characters against the space: the first other one decides (a
// character that does not read ends it as equal).
template <typename Reader>
int compare_pad_texts(const Reader& reader, const uint8_t* a, size_t alen, const uint8_t* b,
                      size_t blen) {
  const uint8_t* const a_end = a + alen;
  const uint8_t* const b_end = b + blen;
  int result = 0;
  // A difference inside the common part decides before any padding is considered.
  if (quarn::charset::walk_equal_weights(reader, a, a_end, b, b_end, &result)) return result;
  // The walk returned false, so at least one side is used up and only the longer has a tail. If
  // both are used up, the tail is empty and the texts are equal.
  const bool a_longer = a_end - a > b_end - b;
  const uint8_t* tail = a_longer ? a : b;
  const uint8_t* const tail_end = a_longer ? a_end : b_end;
  // The tail is read as code points even for a general collation, because it is compared with the
  // space character itself and not with a weight.
  const Reader code_reader{reader.cs, false};
  while (tail < tail_end) {
    uint64_t code = 0;
    const int used = code_reader.next(tail, tail_end, &code);
    if (used <= 0) return 0;
    // A tail character below the space makes the longer text the smaller one. For "a" plus a tab
    // against "a", 9 < 32 and a is longer: -1. For "a" against "ab", 0x62 > 32 and b is longer:
    // also -1.
    if (code != ' ') return (code < ' ') == a_longer ? -1 : 1;
    tail += used;
  }
  return 0;
}

// Hashing raw bytes suits the _bin collations of utf16 and ucs2, where a code point has a single
// encoding, so equal characters mean equal bytes. The caller's state is updated once, after the
// loop.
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
  // Ends when the reader returns 0, which it also does at the end of the key.
  for (;;) {
    uint64_t weight = 0;
    const int used = reader.next(p, end, &weight);
    if (used <= 0) break;
    // Weight 0x0041 is mixed as 41, then 00. Bits above the low 16 are left out, which can only
    // make different weights collide; equal weights still hash alike.
    if (bytes == 2) {
      qn_hash_step(m1, m2, weight & 0xFF);
      qn_hash_step(m1, m2, weight >> 8 & 0xFF);
    } else {
      // The same weight takes four steps here: 00, 00, 00, 41. The order of steps is part of the
      // hash value, so the two branches are not interchangeable.
      for (int shift = 24; shift >= 0; shift -= 8) qn_hash_step(m1, m2, weight >> shift & 0xFF);
    }
    p += used;
  }
  *nr1 = m1;
  *nr2 = m2;
}

// The table's function knows the unit size and byte order of a space, so this serves all the
// forms.
size_t without_spaces(const CHARSET_INFO* cs, const uint8_t* key, size_t length) {
  return cs->charset_ops->length_without_trailing_spaces(cs, reinterpret_cast<const char*>(key),
                                                         length);
}

// The bytes up to the first character that does not read.
template <typename Reader>
size_t readable_length(const Reader& reader, const uint8_t* key, size_t length) {
  const uint8_t* p = key;
  const uint8_t* const end = key + length;
  // Moves by the same reader steps as the comparison, so both stop at the same character. The
  // weight is not used.
  while (p < end) {
    uint64_t weight = 0;
    const int used = reader.next(p, end, &weight);
    if (used <= 0) break;
    p += used;
  }
  return static_cast<size_t>(p - key);
}

// compare_pad ends a tail at a character that does not read, as if only spaces followed: the
// hash covers the readable prefix without its trailing spaces, so that equal texts hash alike.
template <typename Reader>
size_t hashed_length(const Reader& reader, const CHARSET_INFO* cs, const uint8_t* key,
                     size_t length) {
  // The unreadable end must go first. In ucs2, 00 41 00 20 00 is cut to 4 bytes and then to 2, the
  // same as 00 41, with which it compares equal. Trimming first would find 20 00 at the end,
  // remove nothing and leave the space in the hash.
  return without_spaces(cs, key, readable_length(reader, key, length));
}

}  // namespace

// Unlike the pad comparison, trailing spaces count: "a" against "a " gives -2, the difference in
// bytes. With b_is_prefix, a text that begins with b gives 0 whatever follows. A bad sequence on
// either side hands both remainders to memcmp.
int qn_compare_utf16_general(const CHARSET_INFO* cs, const uint8_t* a, size_t alen,
                             const uint8_t* b, size_t blen, bool b_is_prefix) {
  return quarn::charset::compare_weights(Utf16_reader{cs, true}, a, alen, b, blen, b_is_prefix);
}

// Orders by code point, not by encoded bytes: 0x1F600 sorts after 0xFF21, though its first byte D8
// is lower than FF. The same holds for little-endian text, since the decoder has already dealt
// with the byte order.
int qn_compare_utf16_bin(const CHARSET_INFO* cs, const uint8_t* a, size_t alen, const uint8_t* b,
                         size_t blen, bool b_is_prefix) {
  return quarn::charset::compare_weights(Utf16_reader{cs, false}, a, alen, b, blen, b_is_prefix);
}

int qn_compare_utf32_general(const CHARSET_INFO* cs, const uint8_t* a, size_t alen,
                             const uint8_t* b, size_t blen, bool b_is_prefix) {
  return quarn::charset::compare_weights(Utf32_reader{cs, true}, a, alen, b, blen, b_is_prefix);
}

// Invalid units take part by their numeric value, because the reader does not test them.
int qn_compare_utf32_bin(const CHARSET_INFO* cs, const uint8_t* a, size_t alen, const uint8_t* b,
                         size_t blen, bool b_is_prefix) {
  return quarn::charset::compare_weights(Utf32_reader{cs, false}, a, alen, b, blen, b_is_prefix);
}

int qn_compare_ucs2_general(const CHARSET_INFO* cs, const uint8_t* a, size_t alen, const uint8_t* b,
                            size_t blen, bool b_is_prefix) {
  return quarn::charset::compare_weights(Ucs2_reader{cs, true}, a, alen, b, blen, b_is_prefix);
}

// Surrogates are ordinary units here, so D83D sorts before FF21, the opposite of the utf16 order
// for the character that begins with it.
int qn_compare_ucs2_bin(const CHARSET_INFO* cs, const uint8_t* a, size_t alen, const uint8_t* b,
                        size_t blen, bool b_is_prefix) {
  return quarn::charset::compare_weights(Ucs2_reader{cs, false}, a, alen, b, blen, b_is_prefix);
}

// Texts that differ only in trailing spaces are equal: "a" and "a  " give 0. The other pad
// functions follow the same rule and differ in reader and weights.
int qn_compare_pad_utf16_general(const CHARSET_INFO* cs, const uint8_t* a, size_t alen,
                                 const uint8_t* b, size_t blen) {
  return compare_pad_texts(Utf16_reader{cs, true}, a, alen, b, blen);
}

int qn_compare_pad_utf16_bin(const CHARSET_INFO* cs, const uint8_t* a, size_t alen,
                             const uint8_t* b, size_t blen) {
  return compare_pad_texts(Utf16_reader{cs, false}, a, alen, b, blen);
}

// One to three bytes left on the longer side alone end the tail as equal. If both sides have such
// a remainder, the walk has already decided by their bytes.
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

// Must agree with qn_compare_pad_utf16_general: texts equal there have the same weights over the
// hashed prefix, so they give the same hash. A change to the weights or the padding rule has to be
// made on both sides.
void qn_hash_utf16_general(const CHARSET_INFO* cs, const uint8_t* key, size_t length, uint64_t* nr1,
                           uint64_t* nr2) {
  const Utf16_reader reader{cs, true};
  mix_weights(reader, key, key + hashed_length(reader, cs, key, length), 2, nr1, nr2);
}

// The reader only finds where the readable text ends; the bytes themselves are hashed.
void qn_hash_utf16_bin(const CHARSET_INFO* cs, const uint8_t* key, size_t length, uint64_t* nr1,
                       uint64_t* nr2) {
  mix_bytes(key, key + hashed_length(Utf16_reader{cs, false}, cs, key, length), nr1, nr2);
}

// Serves both utf32 collations, always with general weights. This holds for _bin too, since equal
// code points have equal weights; texts that differ only in case may merely share a hash value.
void qn_hash_utf32(const CHARSET_INFO* cs, const uint8_t* key, size_t length, uint64_t* nr1,
                   uint64_t* nr2) {
  const Utf32_reader reader{cs, true};
  mix_weights(reader, key, key + hashed_length(reader, cs, key, length), 4, nr1, nr2);
}

void qn_hash_ucs2_general(const CHARSET_INFO* cs, const uint8_t* key, size_t length, uint64_t* nr1,
                          uint64_t* nr2) {
  const Ucs2_reader reader{cs, true};
  mix_weights(reader, key, key + hashed_length(reader, cs, key, length), 2, nr1, nr2);
}

// An odd last byte does not read, so it stays out of the hash, as it stays out of the padded
// comparison.
void qn_hash_ucs2_bin(const CHARSET_INFO* cs, const uint8_t* key, size_t length, uint64_t* nr1,
                      uint64_t* nr2) {
  mix_bytes(key, key + hashed_length(Ucs2_reader{cs, false}, cs, key, length), nr1, nr2);
}

// Two key bytes for each 4-byte character: 40 bytes of text give 20.
size_t qn_sort_key_length_utf32_general(const CHARSET_INFO*, size_t length) { return length / 2; }

// Passes the record's case pages to the shared matcher; the _bin version passes a null pointer in
// their place, and that is the only difference between the two.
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

// Nothing in the utf16 wrapper depends on utf16, as the record is handed on, so the utf32 and ucs2
// versions just forward to it.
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

// Returns 0 for any pair without reading either text, so the result says nothing about their
// contents.
int qn_compare_nocase_cstr_none(const CHARSET_INFO*, const char*, const char*) { return 0; }

namespace {

// The decltype parameters take their types from the table's own members, so a function with the
// wrong signature fails to compile.
constexpr QN_COLLATION_OPS wide_collation_ops(
    decltype(QN_COLLATION_OPS::compare) compare, decltype(QN_COLLATION_OPS::compare_pad) pad,
    decltype(QN_COLLATION_OPS::make_sort_key) sort_key,
    decltype(QN_COLLATION_OPS::sort_key_length) key_length,
    decltype(QN_COLLATION_OPS::wildcmp) wildcmp, decltype(QN_COLLATION_OPS::hash) hash) {
  // The values are positional and must follow the member order of QN_COLLATION_OPS. The first two
  // slots stay null for every wide collation.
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

// Nothing here fixes a byte order: comparison, padding and hash reach the decoder and the space
// trimming through the record, so utf16le can use the same functions.
constinit const QN_COLLATION_OPS qn_collation_ops_utf16_general = wide_collation_ops(
    &qn_compare_utf16_general, &qn_compare_pad_utf16_general, &qn_make_sort_key_unicode,
    &qn_sort_key_length_simple, &qn_wildcmp_utf16_general, &qn_hash_utf16_general);
// The _bin tables of utf16 and utf32 take their sort key and its length from the full_bin pair.
// The two belong together, as the length has to suit the key that is made.
constinit const QN_COLLATION_OPS qn_collation_ops_utf16_bin = wide_collation_ops(
    &qn_compare_utf16_bin, &qn_compare_pad_utf16_bin, &qn_make_sort_key_unicode_full_bin,
    &qn_sort_key_length_unicode_full_bin, &qn_wildcmp_utf16_bin, &qn_hash_utf16_bin);
constinit const QN_COLLATION_OPS qn_collation_ops_utf32_general = wide_collation_ops(
    &qn_compare_utf32_general, &qn_compare_pad_utf32_general, &qn_make_sort_key_unicode,
    &qn_sort_key_length_utf32_general, &qn_wildcmp_utf32_general, &qn_hash_utf32);
// Shares its hash with the general collation above, unlike the _bin tables of utf16 and ucs2.
constinit const QN_COLLATION_OPS qn_collation_ops_utf32_bin = wide_collation_ops(
    &qn_compare_utf32_bin, &qn_compare_pad_utf32_bin, &qn_make_sort_key_unicode_full_bin,
    &qn_sort_key_length_unicode_full_bin, &qn_wildcmp_utf32_bin, &qn_hash_utf32);
constinit const QN_COLLATION_OPS qn_collation_ops_ucs2_general = wide_collation_ops(
    &qn_compare_ucs2_general, &qn_compare_pad_ucs2_general, &qn_make_sort_key_unicode,
    &qn_sort_key_length_simple, &qn_wildcmp_ucs2_general, &qn_hash_ucs2_general);
// Uses the same sort key functions as the general table of ucs2, so only comparison, matching and
// hash differ between the two.
constinit const QN_COLLATION_OPS qn_collation_ops_ucs2_bin =
    wide_collation_ops(&qn_compare_ucs2_bin, &qn_compare_pad_ucs2_bin, &qn_make_sort_key_unicode,
                       &qn_sort_key_length_simple, &qn_wildcmp_ucs2_bin, &qn_hash_ucs2_bin);
