// tis620_thai_ci: the sortable form, the operations over it and the operation table.
#include "language/thai_collation.h"

#include <algorithm>
#include <cstring>
#include <functional>

#include "binary/binary_ops.h"
#include "catalogue/charset_ops_tables.h"
#include "conv/string_hooks.h"
#include "single_byte/collation_8bit.h"

namespace {

constexpr bool is_consonant(uint8_t byte) { return byte >= 0xA1 && byte <= 0xCE; }
constexpr bool is_leading_vowel(uint8_t byte) { return byte >= 0xE0 && byte <= 0xE4; }
constexpr bool is_tone_mark(uint8_t byte) { return byte >= 0xE7 && byte <= 0xEC; }
// The levels of the tone marks 0xE7 to 0xEC.
constexpr uint8_t kToneLevels[] = {10, 11, 12, 13, 14, 9};

// Memory for copies of texts: on the stack while they fit, else from str_malloc_hook.
class Scratch {
 public:
  explicit Scratch(size_t size)
      : data_(size <= sizeof(stack_) ? stack_ : static_cast<uint8_t*>(str_malloc_hook(size))) {}
  ~Scratch() {
    if (data_ != stack_) str_free_hook(data_);
  }
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;

  uint8_t* data() { return data_; }

 private:
  uint8_t stack_[80];
  uint8_t* data_;
};

// Writes the sortable form of text[0, length) to form, which must not overlap it. Each tone
// mark leaves the walk and its weight joins the end, so the form is the walked bytes followed
// by the tone weights in the order of their marks; it is built in one pass instead of moving
// the rest of the text up at each mark.
void write_sortable_form(const CHARSET_INFO* cs, const uint8_t* text, size_t length,
                         uint8_t* form) {
  const size_t marks = static_cast<size_t>(std::count_if(text, text + length, is_tone_mark));
  uint8_t* walked = form;
  uint8_t* tones = form + (length - marks);
  uint8_t bias = 248;
  for (size_t i = 0; i < length; ++i) {
    const uint8_t byte = text[i];
    if (byte < 0x80) {
      bias = static_cast<uint8_t>(bias - 8);
      *walked++ = cs->lower_map[byte];
      continue;
    }
    if (is_consonant(byte)) bias = static_cast<uint8_t>(bias - 8);
    if (is_leading_vowel(byte) && i + 1 < length && is_consonant(text[i + 1])) {
      *walked++ = text[++i];
      *walked++ = byte;
    } else if (is_tone_mark(byte)) {
      *tones++ = static_cast<uint8_t>(bias + kToneLevels[byte - 0xE7] - 8);
    } else {
      *walked++ = byte;
    }
  }
}

// Calls compare with the sortable forms of a and b.
template <typename Compare>
int compare_forms(const CHARSET_INFO* cs, const uint8_t* a, size_t alen, const uint8_t* b,
                  size_t blen, Compare compare) {
  Scratch scratch(alen + blen);
  uint8_t* const a_form = scratch.data();
  uint8_t* const b_form = a_form + alen;
  write_sortable_form(cs, a, alen, a_form);
  write_sortable_form(cs, b, blen, b_form);
  return compare(cs, a_form, alen, b_form, blen);
}

}  // namespace

void qn_thai_sortable(const CHARSET_INFO* cs, uint8_t* text, size_t length) {
  Scratch copy(length);
  if (length != 0) std::memcpy(copy.data(), text, length);
  write_sortable_form(cs, copy.data(), length, text);
}

int qn_compare_thai(const CHARSET_INFO* cs, const uint8_t* a, size_t alen, const uint8_t* b,
                    size_t blen, bool b_is_prefix) {
  if (b_is_prefix && blen < alen) alen = blen;
  return compare_forms(
      cs, a, alen, b, blen,
      [](const CHARSET_INFO* record, const uint8_t* x, size_t xlen, const uint8_t* y, size_t ylen) {
        return qn_compare_8bit_bin(record, x, xlen, y, ylen, false);
      });
}

int qn_compare_pad_thai(const CHARSET_INFO* cs, const uint8_t* a, size_t alen, const uint8_t* b,
                        size_t blen) {
  return compare_forms(cs, a, alen, b, blen, qn_compare_pad_8bit_bin);
}

size_t qn_make_sort_key_thai(const CHARSET_INFO* cs, uint8_t* dst, size_t dstlen, unsigned nchars,
                             const uint8_t* src, size_t srclen, unsigned flags) {
  const size_t copied = std::min(srclen, dstlen);
  const std::less<const uint8_t*> before;
  if (before(dst, src + copied) && before(src, dst + copied)) {  // the key overlaps the text
    if (dst != src) std::memmove(dst, src, copied);
    qn_thai_sortable(cs, dst, copied);
  } else {
    write_sortable_form(cs, src, copied, dst);
  }
  const size_t kept = std::min(static_cast<size_t>(nchars), copied);
  return qn_sort_key_pad(cs, dst, dst + kept, dst + dstlen, nchars - kept, flags);
}

void qn_hash_thai(const CHARSET_INFO* cs, const uint8_t* key, size_t length, uint64_t* nr1,
                  uint64_t* nr2) {
  Scratch form(length);
  write_sortable_form(cs, key, length, form.data());
  qn_hash_8bit(cs, form.data(), length, nr1, nr2);
}

bool qn_like_bounds_thai(const CHARSET_INFO* cs, const char* pattern, size_t length, char escape,
                         char one, char many, size_t result_length, char* min, char* max,
                         size_t* min_length, size_t* max_length) {
  return qn_like_bounds_simple_until(cs, pattern, length, escape, one, many, result_length, min,
                                     max, min_length, max_length,
                                     [](unsigned char byte) { return is_leading_vowel(byte); });
}

constinit const QN_COLLATION_OPS qn_collation_ops_tis620_thai_ci = {
    nullptr,
    nullptr,
    &qn_compare_thai,
    &qn_compare_pad_thai,
    &qn_make_sort_key_thai,
    &qn_sort_key_length_simple,
    &qn_like_bounds_thai,
    &qn_wildcmp_8bit,
    &qn_compare_nocase_cstr_8bit,
    &qn_find_substring_8bit,
    &qn_hash_thai,
    &qn_can_propagate_always,
};
