// The 9.0.0 operations in their eight forms: the inline utf8mb4 decoder or the record's own,
// times the level counts 1 to 4.
#include "uca/uca900_collation_ops.h"

#include <algorithm>
#include <type_traits>

#include "catalogue/charset_ops_tables.h"
#include "multibyte/mb_ops.h"
#include "uca/uca900_scanner.h"
#include "uca/uca_shared_start.h"
#include "uca/uca_collation_ops.h"
#include "uca/uca_tailoring.h"
#include "unicode/utf8_ops.h"

namespace {

using quarn::charset::uca::Slot_decoder;
using quarn::charset::uca::Uca900_scanner;
using quarn::charset::uca::Utf8mb4_decoder;

// Only for records whose scanner keeps no other state across characters: no parameters, at
// most three levels.
template <typename Decoder, int Levels>
size_t shared_start(const CHARSET_INFO* cs, const uint8_t* a, const uint8_t* b, size_t length) {
  // Returning 0 skips nothing: compare then walks both texts from their first byte.
  if constexpr (!std::is_same_v<Decoder, Utf8mb4_decoder> || Levels > 3) {
    return 0;
  } else {
    if (cs->collation_params != nullptr) return 0;
    return quarn::charset::uca::shared_start_utf8mb4(cs->uca_data, a, b, length);
  }
}

template <typename Decoder, int Levels>
int compare(const CHARSET_INFO* cs, Decoder decoder, const uint8_t* a, size_t alen,
            const uint8_t* b, size_t blen, bool b_is_prefix) {
  // Equal weights of the shared part at every level leave every level's first difference, and
  // which side runs out first, where they were.
  const size_t skip = shared_start<Decoder, Levels>(cs, a, b, std::min(alen, blen));
  a += skip;
  b += skip;
  alen -= skip;
  blen -= skip;
  // Both scanners deliver one level's weights after another, so the texts are read again for each
  // level without storing any weights.
  Uca900_scanner<Decoder, Levels> sa(cs, a, alen, decoder);
  Uca900_scanner<Decoder, Levels> sb(cs, b, blen, decoder);
  for (int level = 0; level < Levels; ++level) {
    int x = 0;
    int y = 0;
    // The walk stops at a difference, at the end of a stream, or when either scanner has left this
    // level.
    do {
      x = sa.next();
      y = sb.next();
    } while (x == y && x >= 0 && sa.level() == level && sb.level() == level);
    if (sa.level() == sb.level()) {
      // Equal non-negative weights on equal levels mean that both sides finished this level
      // together, so the next one decides. Otherwise the difference is the answer: two ended
      // streams give -1 - -1 = 0, and an ended a against weight 5 gives -6.
      if (x == y && x >= 0) continue;
      return x - y;
    }
    if (sa.level() < sb.level()) {
      // b ran out of weights at this level first.
      if (!b_is_prefix) return 1;
      // With b as a prefix, the weights a still has at this level do not count, so they are read
      // and dropped until a reaches the next level. If a ends meanwhile, its -1 is set against b's
      // last value: y = 0 gives -1, y = -1 gives 0.
      while (sa.level() == level) {
        if (sa.next() == -1) return -1 - y;
      }
      continue;
    }
    // Here a left the level first and sorts lower, even when b is only a prefix.
    return -1;
  }
  return 0;
}

// Records without rules and parameters weigh printable ASCII through page 0 directly.
bool has_ascii_fast_path(const CHARSET_INFO* cs) {
  return cs->rules_text == nullptr && cs->min_char_bytes == 1 && cs->collation_params == nullptr;
}

template <typename Decoder, int Levels>
size_t make_sort_key(const CHARSET_INFO* cs, Decoder decoder, uint8_t* dst, size_t dstlen,
                     const uint8_t* src, size_t srclen, unsigned flags) {
  // An odd last byte is left out: dstlen 7 leaves room for 6 bytes, three weights. Since put
  // writes two bytes, out meets end exactly and the loop can test for equality.
  uint8_t* const end = dst + (dstlen & ~size_t{1});
  uint8_t* out = dst;
  Uca900_scanner<Decoder, Levels> scanner(cs, src, srclen, decoder);
  const bool fast = has_ascii_fast_path(cs);
  const auto put = [&out](int weight) {
    *out++ = static_cast<uint8_t>(weight >> 8);
    *out++ = static_cast<uint8_t>(weight & 0xFF);
  };
  while (out != end) {
    uint16_t run[4];
    // A run takes 8 bytes. Room is tested before next_ascii_run, because a successful call has
    // already consumed the characters; near the end the weights go out singly.
    if (fast && end - out > 8 && scanner.next_ascii_run(run)) {
      for (uint16_t w : run) put(w);
      continue;
    }
    const int weight = scanner.next();
    if (weight < 0) break;
    put(weight);
  }
  if ((flags & qn_sort_key_pad_flag) == 0) return static_cast<size_t>(out - dst);
  // With the pad flag the rest is filled with zeros and the result is the full even length, so
  // dstlen 7 gives 6 even for a short text.
  if (out != end) std::memset(out, 0, static_cast<size_t>(end - out));
  return static_cast<size_t>(end - dst);
}

template <typename Decoder, int Levels>
void hash(const CHARSET_INFO* cs, Decoder decoder, const uint8_t* key, size_t length,
          uint64_t* nr1) {
  constexpr uint64_t kPrime = 0x100000001B3;
  // Mixing in the incoming value chains the hashes of several key parts; the order of the parts
  // therefore matters.
  uint64_t h = 0xCBF29CE484222325 ^ *nr1;
  Uca900_scanner<Decoder, Levels> scanner(cs, key, length, decoder);
  const bool fast = has_ascii_fast_path(cs);
  for (;;) {
    uint16_t run[4];
    if (fast && scanner.next_ascii_run(run)) {
      // Runs are mixed exactly as single weights are below, so the hash does not depend on which
      // path delivered a weight. A change to one path must be made to the other.
      for (uint16_t w : run) h = (h ^ w) * kPrime;
      continue;
    }
    const int weight = scanner.next();
    if (weight < 0) break;
    h = (h ^ static_cast<uint64_t>(weight)) * kPrime;
  }
  *nr1 = h;
}

// Calls f with the decoder and level count of the record.
template <typename F>
auto dispatch(const CHARSET_INFO* cs, F f) {
  const auto with_levels = [&](auto decoder) {
    switch (cs->compare_levels) {
      case 1:
        return f.template operator()<decltype(decoder), 1>(decoder);
      case 2:
        return f.template operator()<decltype(decoder), 2>(decoder);
      case 4:
        return f.template operator()<decltype(decoder), 4>(decoder);
      // A level count other than 1, 2 or 4 runs as three levels. qn_sort_key_length_uca900 has to
      // use the same fallback, or its room would not fit the key.
      default:
        return f.template operator()<decltype(decoder), 3>(decoder);
    }
  };
  const auto decode = cs->charset_ops->decode_char;
  // The decoder is chosen once per call by comparing the record's slot, so the loops over the text
  // carry no such test.
  return decode == &qn_decode_char_utf8mb4 ? with_levels(Utf8mb4_decoder{})
                                           : with_levels(Slot_decoder{cs, decode});
}

}  // namespace

int qn_compare_uca900(const CHARSET_INFO* cs, const uint8_t* a, size_t alen, const uint8_t* b,
                      size_t blen, bool b_is_prefix) {
  return dispatch(cs, [&]<typename D, int N>(D decoder) {
    return compare<D, N>(cs, decoder, a, alen, b, blen, b_is_prefix);
  });
}

int qn_compare_pad_uca900(const CHARSET_INFO* cs, const uint8_t* a, size_t alen, const uint8_t* b,
                          size_t blen) {
  // No padding takes place: a trailing space is compared like other characters.
  return qn_compare_uca900(cs, a, alen, b, blen, false);
}

size_t qn_make_sort_key_uca900(const CHARSET_INFO* cs, uint8_t* dst, size_t dstlen, unsigned,
                               const uint8_t* src, size_t srclen, unsigned flags) {
  return dispatch(cs, [&]<typename D, int N>(D decoder) {
    return make_sort_key<D, N>(cs, decoder, dst, dstlen, src, srclen, flags);
  });
}

// Eight weights for every started three bytes: the largest expansions of the data (U+FDFA,
// U+FDFB, U+337F) have eight elements in three bytes.
size_t qn_sort_key_length_uca900(const CHARSET_INFO* cs, size_t length) {
  const size_t levels = cs->compare_levels >= 1 && cs->compare_levels <= 4 ? cs->compare_levels : 3;
  const size_t weights = 8 * ((length + 2) / 3);
  size_t total = weights * levels;
  if (cs->collation_params != nullptr && cs->collation_params->reorder != nullptr) {
    total += weights;  // the Japanese lead weights
  }
  // Two bytes per weight, plus a separator between levels. For 4 bytes at three levels without
  // reordering: 16 weights a level, 48 in all, 2 separators, 100 bytes. Reordering adds 16 more
  // weights, giving 132.
  return 2 * (total + levels - 1);
}

void qn_hash_uca900(const CHARSET_INFO* cs, const uint8_t* key, size_t length, uint64_t* nr1,
                    uint64_t*) {
  dispatch(cs, [&]<typename D, int N>(D decoder) { hash<D, N>(cs, decoder, key, length, nr1); });
}

// A const object at namespace scope has internal linkage by default, hence extern. The entries are
// positional and must follow the member order of QN_COLLATION_OPS.
extern const QN_COLLATION_OPS qn_collation_ops_uca900 = {
    &qn_uca_collation_init,
    &qn_uca_collation_uninit,
    &qn_compare_uca900,
    &qn_compare_pad_uca900,
    &qn_make_sort_key_uca900,
    &qn_sort_key_length_uca900,
    &qn_like_bounds_mb,
    &qn_wildcmp_uca,
    &qn_compare_nocase_cstr_uca,
    &qn_find_substring_mb,
    &qn_hash_uca900,
    &qn_can_propagate_uca900,
};
