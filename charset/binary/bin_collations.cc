// The byte-order collations: compare, padding, sort keys, hash, substring search, and their
// three operation tables.
#include <algorithm>
#include <climits>
#include <cstring>
#include <string_view>

#include "binary/binary_ops.h"
#include "catalogue/charset_ops_tables.h"
#include "multibyte/mb_ops.h"
#include "qn_string_ops.h"
#include "single_byte/charset_8bit.h"
#include "single_byte/collation_8bit.h"

namespace {

// A length difference as a compare result; callers test only the sign.
int length_difference(size_t a, size_t b) {
  // The smaller size is subtracted from the larger because size_t is unsigned: lengths 3 and 5
  // give 2, negated to -2. Differences too large for an int are clamped to INT_MAX or -INT_MAX,
  // since a plain cast could flip the sign.
  if (a >= b) return a - b > INT_MAX ? INT_MAX : static_cast<int>(a - b);
  return b - a > INT_MAX ? -INT_MAX : -static_cast<int>(b - a);
}

// Bytes decide first and lengths break the tie. With b_is_prefix, a counts as no longer than the
// shared part: "abcde" against "abc" becomes 3 against 3 and gives 0, while "ab" against "abc" is
// still 2 against 3 and gives -1.
int compare_bytes(const uint8_t* a, size_t alen, const uint8_t* b, size_t blen, bool b_is_prefix) {
  const size_t shorter = std::min(alen, blen);
  // A zero length skips memcmp, which must not be handed a null pointer even for zero bytes.
  if (const int bytes = shorter != 0 ? std::memcmp(a, b, shorter) : 0; bytes != 0) return bytes;
  return length_difference(b_is_prefix ? shorter : alen, blen);
}

// PAD SPACE over bytes: the tail of the longer text decides by its first byte that is not a
// space.
int compare_bytes_padded(const uint8_t* a, size_t alen, const uint8_t* b, size_t blen) {
  const size_t shorter = std::min(alen, blen);
  for (size_t i = 0; i < shorter; ++i) {
    // Both bytes are promoted from uint8_t to int, so the difference lies in -255 to 255 and
    // 0x80-0xFF sort above ASCII.
    if (a[i] != b[i]) return a[i] - b[i];
  }
  if (alen == blen) return 0;
  const bool a_longer = alen > blen;
  const uint8_t* tail = (a_longer ? a : b) + shorter;
  const uint8_t* const tail_end = (a_longer ? a + alen : b + blen);
  for (; tail < tail_end; ++tail) {
    // The missing bytes of the shorter text count as spaces. "a\t" against "a" gives -1, because a
    // is longer and tab (0x09) is below space (0x20); with the arguments swapped the result is 1.
    // A tail byte above space gives the opposite signs.
    if (*tail != ' ') return (*tail < ' ') == a_longer ? -1 : 1;
  }
  return 0;
}

// One byte is one weight, so the key is cut at whichever is smallest: the buffer, the source or
// nweights. The returned length never exceeds nweights or dstlen, and the padding arithmetic in
// both key makers relies on this.
size_t copy_key_bytes(uint8_t* dst, size_t dstlen, unsigned nweights, const uint8_t* src,
                      size_t srclen) {
  const size_t length = std::min({dstlen, srclen, static_cast<size_t>(nweights)});
  // memmove allows src and dst to overlap, and a key built in place (dst == src) needs no copy at
  // all.
  if (dst != src && length != 0) std::memmove(dst, src, length);
  return length;
}

// The state comes in through nr1 and nr2 and goes back the same way, so a caller can chain several
// values into one hash. A zero length leaves both unchanged.
void hash_bytes(const uint8_t* key, size_t length, uint64_t* nr1, uint64_t* nr2) {
  uint64_t a1 = *nr1;
  uint64_t a2 = *nr2;
  for (size_t i = 0; i < length; ++i) qn_hash_step(a1, a2, key[i]);
  *nr1 = a1;
  *nr2 = a2;
}

// Texts equal under PAD SPACE differ only in trailing spaces.
void hash_bytes_padded(const CHARSET_INFO* cs, const uint8_t* key, size_t length, uint64_t* nr1,
                       uint64_t* nr2) {
  // Equal texts must hash alike or a hash lookup would miss them. "ab" and "ab  " compare as 0 in
  // compare_bytes_padded, so both are cut to two bytes before hashing.
  hash_bytes(key,
             qn_length_without_trailing_spaces_8bit(cs, reinterpret_cast<const char*>(key), length),
             nr1, nr2);
}

}  // namespace

int qn_compare_binary(const CHARSET_INFO*, const uint8_t* a, size_t alen, const uint8_t* b,
                      size_t blen, bool b_is_prefix) {
  return compare_bytes(a, alen, b, blen, b_is_prefix);
}

int qn_compare_8bit_bin(const CHARSET_INFO*, const uint8_t* a, size_t alen, const uint8_t* b,
                        size_t blen, bool b_is_prefix) {
  return compare_bytes(a, alen, b, blen, b_is_prefix);
}

int qn_compare_mb_bin(const CHARSET_INFO*, const uint8_t* a, size_t alen, const uint8_t* b,
                      size_t blen, bool b_is_prefix) {
  return compare_bytes(a, alen, b, blen, b_is_prefix);
}

// "a" against "a " gives -1 from the length difference. qn_hash_binary agrees with this by hashing
// trailing spaces too.
int qn_compare_pad_binary(const CHARSET_INFO*, const uint8_t* a, size_t alen, const uint8_t* b,
                          size_t blen) {
  return compare_bytes(a, alen, b, blen, false);
}

int qn_compare_pad_8bit_bin(const CHARSET_INFO*, const uint8_t* a, size_t alen, const uint8_t* b,
                            size_t blen) {
  return compare_bytes_padded(a, alen, b, blen);
}

int qn_compare_pad_mb_bin(const CHARSET_INFO*, const uint8_t* a, size_t alen, const uint8_t* b,
                          size_t blen) {
  return compare_bytes_padded(a, alen, b, blen);
}

// nweights limits the bytes copied but not the padding: with dstlen 8, nweights 3 and the pad flag
// set, three bytes are copied, five are filled and 8 is returned. Without the flag the result is 3
// and the rest of dst stays untouched.
size_t qn_make_sort_key_binary(const CHARSET_INFO* cs, uint8_t* dst, size_t dstlen,
                               unsigned nweights, const uint8_t* src, size_t srclen,
                               unsigned flags) {
  const size_t length = copy_key_bytes(dst, dstlen, nweights, src, srclen);
  if ((flags & qn_sort_key_pad_flag) != 0 && length < dstlen) {
    cs->charset_ops->fill(cs, reinterpret_cast<char*>(dst) + length, dstlen - length,
                          cs->pad_char_code);
    return dstlen;
  }
  return length;
}

size_t qn_make_sort_key_8bit_bin(const CHARSET_INFO* cs, uint8_t* dst, size_t dstlen,
                                 unsigned nweights, const uint8_t* src, size_t srclen,
                                 unsigned flags) {
  const size_t length = copy_key_bytes(dst, dstlen, nweights, src, srclen);
  // nweights - length cannot wrap below zero, because copy_key_bytes never returns more than
  // nweights. With nweights 10 and a source of 4 bytes, 6 weights are still owed.
  return qn_sort_key_pad(cs, dst, dst + length, dst + dstlen, nweights - length, flags);
}

void qn_hash_binary(const CHARSET_INFO*, const uint8_t* key, size_t length, uint64_t* nr1,
                    uint64_t* nr2) {
  hash_bytes(key, length, nr1, nr2);
}

// Has to stay paired with qn_compare_pad_8bit_bin: if one ignores trailing spaces, so must the
// other.
void qn_hash_8bit_bin(const CHARSET_INFO* cs, const uint8_t* key, size_t length, uint64_t* nr1,
                      uint64_t* nr2) {
  hash_bytes_padded(cs, key, length, nr1, nr2);
}

void qn_hash_mb_bin(const CHARSET_INFO* cs, const uint8_t* key, size_t length, uint64_t* nr1,
                    uint64_t* nr2) {
  hash_bytes_padded(cs, key, length, nr1, nr2);
}

int qn_compare_nocase_cstr_bin(const CHARSET_INFO*, const char* a, const char* b) {
  return std::strcmp(a, b);
}

int qn_compare_nocase_cstr_mb_bin(const CHARSET_INFO*, const char* a, const char* b) {
  return std::strcmp(a, b);
}

// An empty needle matches at position 0, even in an empty text. At most one match record is
// written, whatever count the caller passes, and match may be null when only the yes or no answer
// is wanted.
unsigned qn_find_substring_bin(const CHARSET_INFO*, const char* text, size_t length,
                               const char* needle, size_t needle_length, QN_SUBSTRING_MATCH* match,
                               unsigned) {
  if (needle_length > length) return 0;
  const size_t at = std::string_view(text, length).find(std::string_view(needle, needle_length));
  if (at == std::string_view::npos) return 0;
  if (match != nullptr) *match = {static_cast<uint32_t>(at), static_cast<uint32_t>(at)};
  return 1;
}

bool qn_collation_init_8bit_bin(CHARSET_INFO* cs, QN_CHARSET_LOADER*, QN_CHARSET_ERRMSG*) {
  // Exported records may be read by other threads: write only a change.
  if (cs->max_sort_code != 0xFF) cs->max_sort_code = 0xFF;
  return false;
}

// The entries are positional, so their order must follow the members of QN_COLLATION_OPS. The
// extern gives the const object external linkage, which a namespace-scope const lacks by default.
extern const QN_COLLATION_OPS qn_collation_ops_binary = {
    nullptr,
    nullptr,
    &qn_compare_binary,
    &qn_compare_pad_binary,
    &qn_make_sort_key_binary,
    &qn_sort_key_length_simple,
    &qn_like_bounds_simple,
    &qn_wildcmp_bin,
    &qn_compare_nocase_cstr_bin,
    &qn_find_substring_bin,
    &qn_hash_binary,
    &qn_can_propagate_always,
};

// Padded compare and hash both ignore trailing spaces here. This is the one table of the three
// with an init function.
extern const QN_COLLATION_OPS qn_collation_ops_8bit_bin = {
    &qn_collation_init_8bit_bin, nullptr,
    &qn_compare_8bit_bin,        &qn_compare_pad_8bit_bin,
    &qn_make_sort_key_8bit_bin,  &qn_sort_key_length_simple,
    &qn_like_bounds_simple,      &qn_wildcmp_bin,
    &qn_compare_nocase_cstr_bin, &qn_find_substring_bin,
    &qn_hash_8bit_bin,           &qn_can_propagate_always,
};

// Comparison and hashing work on plain bytes, while sort keys, LIKE bounds, wildcards and
// substring search use the multibyte functions.
extern const QN_COLLATION_OPS qn_collation_ops_mb_bin = {
    nullptr,
    nullptr,
    &qn_compare_mb_bin,
    &qn_compare_pad_mb_bin,
    &qn_make_sort_key_mb,
    &qn_sort_key_length_simple,
    &qn_like_bounds_mb,
    &qn_wildcmp_mb_bin,
    &qn_compare_nocase_cstr_mb_bin,
    &qn_find_substring_mb,
    &qn_hash_mb_bin,
    &qn_can_propagate_always,
};
