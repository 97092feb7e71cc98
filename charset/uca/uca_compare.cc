// Compare, compare_pad, sort key and hash of the 4.0.0 and 5.2.0 collations, in the inline
// utf8mb4 form and the generic form: one template over the decoder.
//
// A malformed or cut character ends a text for every operation, so texts that differ only
// after such a character compare equal.
#include "uca/uca_collation_ops.h"

#include <algorithm>
#include <type_traits>

#include "uca/uca_shared_start.h"
#include "unicode/utf8_ops.h"

namespace {

using quarn::charset::uca::Decode_fn;
using quarn::charset::uca::Slot_decoder;
using quarn::charset::uca::Uca_scanner;
using quarn::charset::uca::Utf8mb4_decoder;

// The first weight of the space in the record's data (a tailoring may change it).
int space_weight(const CHARSET_INFO* cs) { return qn_uca_table_weights(cs->uca_data, 0x20)[0]; }

// Equal weights of the shared start leave the first difference, and which side ends first,
// where they were.
template <typename Decoder>
void skip_shared_start(const CHARSET_INFO* cs, Decoder, const uint8_t*& s, size_t& slen,
                       const uint8_t*& t, size_t& tlen) {
  // For Slot_decoder the body compiles to nothing, and the scan begins at the first byte. The
  // shorter length is handed over as the bound because one count is taken off both lengths, and
  // neither may wrap below zero.
  if constexpr (std::is_same_v<Decoder, Utf8mb4_decoder>) {
    const size_t skip =
        quarn::charset::uca::shared_start_utf8mb4(cs->uca_data, s, t, std::min(slen, tlen));
    s += skip;
    t += skip;
    slen -= skip;
    tlen -= skip;
  }
}

// Both scanners advance one weight at a time until the weights differ or a text runs out. If c has
// a weight, s = "abc" against t = "ab" gives 1, or 0 when t_is_prefix is set, while s = "ab"
// against t = "abc" gives -1 with either setting.
template <typename Decoder>
int compare(const CHARSET_INFO* cs, Decoder decoder, const uint8_t* s, size_t slen,
            const uint8_t* t, size_t tlen, bool t_is_prefix) {
  skip_shared_start(cs, decoder, s, slen, t, tlen);
  Uca_scanner<Decoder> a(cs, s, slen, decoder);
  Uca_scanner<Decoder> b(cs, t, tlen, decoder);
  int wa = 0;
  int wb = 0;
  // Inequality alone would not end this loop for equal texts, so a negative value, which is no
  // weight, has to stop it as well.
  do {
    wa = a.next();
    wb = b.next();
  } while (wa >= 0 && wa == wb);
  if (a.ended() && b.ended()) return 0;
  // The ends are tested before subtracting, so that an end value is not mistaken for a weight.
  if (!a.ended() && !b.ended()) return wa - wb;
  if (a.ended()) return -1;
  return t_is_prefix ? 0 : 1;
}

// Trailing characters that weigh like the space do not count.
template <typename Decoder>
int compare_pad(const CHARSET_INFO* cs, Decoder decoder, const uint8_t* s, size_t slen,
                const uint8_t* t, size_t tlen) {
  skip_shared_start(cs, decoder, s, slen, t, tlen);
  Uca_scanner<Decoder> a(cs, s, slen, decoder);
  Uca_scanner<Decoder> b(cs, t, tlen, decoder);
  int wa = 0;
  int wb = 0;
  do {
    wa = a.next();
    wb = b.next();
  } while (wa > 0 && wa == wb);
  const int space = space_weight(cs);
  // What is left of s is measured against the space, not against nothing. With a space weight of
  // 0x20, a left-over weight of 0x30 gives 0x10 and one of 0x09 gives -0x17, so the longer text
  // can sort first.
  if (b.ended() && !a.ended()) {
    while (wa == space) wa = a.next();
    return wa < 0 ? 0 : wa - space;
  }
  if (a.ended() && !b.ended()) {
    // The mirror case: t is longer, so the operands are swapped to keep the sign as seen from s.
    // The same 0x20 and 0x30 now give -0x10.
    for (; wb > 0; wb = b.next()) {
      if (wb != space) return space - wb;
    }
    return 0;
  }
  return wa - wb;
}

// Weights are stored high byte first, so that a bytewise comparison of two keys follows the order
// of their weights. The result is the number of bytes written, which is dstlen whenever the pad
// flag is set.
template <typename Decoder>
size_t make_sort_key(const CHARSET_INFO* cs, Decoder decoder, uint8_t* dst, size_t dstlen,
                     unsigned nchars, const uint8_t* src, size_t srclen, unsigned flags) {
  Uca_scanner<Decoder> scanner(cs, src, srclen, decoder);
  uint8_t* out = dst;
  uint8_t* const end = dst + dstlen;
  // The room test comes first, so no weight is fetched once the buffer is full.
  for (int w = 0; out != end && (w = scanner.next()) > 0;) {
    *out++ = static_cast<uint8_t>(w >> 8);
    // An odd dstlen can cut the last weight after its high byte. The buffer is then full and both
    // padding steps write nothing, so padding that does happen starts on a weight boundary.
    if (out != end) *out++ = static_cast<uint8_t>(w & 0xFF);
  }
  const int space = space_weight(cs);
  // The character count is asked for after the scan. One space weight stands for each missing
  // character, and only whole weights are written: with nchars 5, 3 characters scanned and 3 bytes
  // left, one of the two goes in and a byte remains.
  for (size_t missing = nchars > scanner.characters() ? nchars - scanner.characters() : 0;
       missing != 0 && end - out >= 2; --missing) {
    *out++ = static_cast<uint8_t>(space >> 8);
    *out++ = static_cast<uint8_t>(space & 0xFF);
  }
  if ((flags & qn_sort_key_pad_flag) != 0) {
    // Unlike the step before, this fill may stop after a high byte: the one byte remaining in that
    // example gets the high byte of the space weight.
    for (bool high = true; out != end; high = !high) {
      *out++ = static_cast<uint8_t>(high ? space >> 8 : space & 0xFF);
    }
  }
  return static_cast<size_t>(out - dst);
}

// Folds in the high byte, then the low byte; the order matters because each step depends on the
// state before it. From h1 = 1, h2 = 4, weight 0x0001 gives h1 = 257, h2 = 7 after the high byte
// and h1 = 65545, h2 = 10 after the low one.
void mix(uint64_t& h1, uint64_t& h2, int weight) {
  for (const uint64_t x : {static_cast<uint64_t>(weight >> 8), static_cast<uint64_t>(weight & 0xFF)}) {
    h1 ^= ((h1 & 63) + h2) * x + (h1 << 8);
    h2 += 3;
  }
}

// Trailing weights equal to the space's are held back, so that texts equal under compare_pad
// (which skips them) hash equal.
template <typename Decoder>
void hash(const CHARSET_INFO* cs, Decoder decoder, const uint8_t* key, size_t length,
          uint64_t* nr1, uint64_t* nr2) {
  // Cuts plain trailing spaces before the scan; characters that merely weigh like the space are
  // left to the held count.
  length = cs->charset_ops->length_without_trailing_spaces(
      cs, reinterpret_cast<const char*>(key), length);
  Uca_scanner<Decoder> scanner(cs, key, length, decoder);
  const int space = space_weight(cs);
  // The hash continues from the values passed in, so the caller must have set both.
  uint64_t h1 = *nr1;
  uint64_t h2 = *nr2;
  size_t spaces_held = 0;
  for (int w = 0; (w = scanner.next()) > 0;) {
    if (w == space) {
      ++spaces_held;
      continue;
    }
    // A different weight shows that the held ones were not trailing, so they go in first, in text
    // order: "a b " mixes a, space and b, and nothing for the last space.
    for (; spaces_held != 0; --spaces_held) mix(h1, h2, space);
    mix(h1, h2, w);
  }
  *nr1 = h1;
  *nr2 = h2;
}

// The record is recognised by the address of its decoder. One that decodes through any other
// function takes the generic form.
bool is_utf8mb4(const CHARSET_INFO* cs) {
  return cs->charset_ops->decode_char == &qn_decode_char_utf8mb4;
}

}  // namespace

int qn_compare_uca(const CHARSET_INFO* cs, const uint8_t* s, size_t slen, const uint8_t* t,
                   size_t tlen, bool t_is_prefix) {
  return is_utf8mb4(cs) ? compare(cs, Utf8mb4_decoder{}, s, slen, t, tlen, t_is_prefix)
                        : qn_compare_uca_generic(cs, cs->charset_ops->decode_char, s, slen, t,
                                                 tlen, t_is_prefix);
}

int qn_compare_pad_uca(const CHARSET_INFO* cs, const uint8_t* s, size_t slen, const uint8_t* t,
                       size_t tlen) {
  return is_utf8mb4(cs)
             ? compare_pad(cs, Utf8mb4_decoder{}, s, slen, t, tlen)
             : qn_compare_pad_uca_generic(cs, cs->charset_ops->decode_char, s, slen, t, tlen);
}

size_t qn_make_sort_key_uca(const CHARSET_INFO* cs, uint8_t* dst, size_t dstlen, unsigned nchars,
                            const uint8_t* src, size_t srclen, unsigned flags) {
  return is_utf8mb4(cs) ? make_sort_key(cs, Utf8mb4_decoder{}, dst, dstlen, nchars, src, srclen,
                                        flags)
                        : qn_make_sort_key_uca_generic(cs, cs->charset_ops->decode_char, dst,
                                                       dstlen, nchars, src, srclen, flags);
}

void qn_hash_uca(const CHARSET_INFO* cs, const uint8_t* key, size_t length, uint64_t* nr1,
                 uint64_t* nr2) {
  if (is_utf8mb4(cs)) return hash(cs, Utf8mb4_decoder{}, key, length, nr1, nr2);
  qn_hash_uca_generic(cs, cs->charset_ops->decode_char, key, length, nr1, nr2);
}

// The generic forms run the same templates as the inline one, but reach the decoder through a
// pointer and skip no shared start.
int qn_compare_uca_generic(const CHARSET_INFO* cs, Decode_fn decode, const uint8_t* s, size_t slen,
                           const uint8_t* t, size_t tlen, bool t_is_prefix) {
  return compare(cs, Slot_decoder{cs, decode}, s, slen, t, tlen, t_is_prefix);
}

int qn_compare_pad_uca_generic(const CHARSET_INFO* cs, Decode_fn decode, const uint8_t* s,
                               size_t slen, const uint8_t* t, size_t tlen) {
  return compare_pad(cs, Slot_decoder{cs, decode}, s, slen, t, tlen);
}

size_t qn_make_sort_key_uca_generic(const CHARSET_INFO* cs, Decode_fn decode, uint8_t* dst,
                                    size_t dstlen, unsigned nchars, const uint8_t* src,
                                    size_t srclen, unsigned flags) {
  return make_sort_key(cs, Slot_decoder{cs, decode}, dst, dstlen, nchars, src, srclen, flags);
}

void qn_hash_uca_generic(const CHARSET_INFO* cs, Decode_fn decode, const uint8_t* key,
                         size_t length, uint64_t* nr1, uint64_t* nr2) {
  hash(cs, Slot_decoder{cs, decode}, key, length, nr1, nr2);
}

// The ucs2 entry points go straight to the generic forms, without the utf8mb4 test.
int qn_compare_ucs2_uca(const CHARSET_INFO* cs, const uint8_t* s, size_t slen, const uint8_t* t,
                        size_t tlen, bool t_is_prefix) {
  return qn_compare_uca_generic(cs, cs->charset_ops->decode_char, s, slen, t, tlen, t_is_prefix);
}

int qn_compare_pad_ucs2_uca(const CHARSET_INFO* cs, const uint8_t* s, size_t slen,
                            const uint8_t* t, size_t tlen) {
  return qn_compare_pad_uca_generic(cs, cs->charset_ops->decode_char, s, slen, t, tlen);
}

size_t qn_make_sort_key_ucs2_uca(const CHARSET_INFO* cs, uint8_t* dst, size_t dstlen,
                                 unsigned nchars, const uint8_t* src, size_t srclen,
                                 unsigned flags) {
  return qn_make_sort_key_uca_generic(cs, cs->charset_ops->decode_char, dst, dstlen, nchars, src,
                                      srclen, flags);
}

void qn_hash_ucs2_uca(const CHARSET_INFO* cs, const uint8_t* key, size_t length, uint64_t* nr1,
                      uint64_t* nr2) {
  qn_hash_uca_generic(cs, cs->charset_ops->decode_char, key, length, nr1, nr2);
}
