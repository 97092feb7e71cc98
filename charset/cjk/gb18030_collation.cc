// gb18030_chinese_ci: weights, compare, sort key, hash and LIKE matching, and its table.
#include <climits>
#include <cstring>

#include "catalogue/char_length.h"
#include "catalogue/charset_ops_tables.h"
#include "cjk/cjk_codec.h"
#include "cjk/gb18030_ops.h"
#include "cjk/pair_compare.h"
#include "records/wildcard_matcher.h"
#include "single_byte/collation_8bit.h"

namespace {

using quarn::charset::as_chars;

// The weight bands rise in this order: two-byte codes up to 0xFFFF, four-byte codes from
// 0xFF000000, Chinese characters from 0xFFA00000, and this code alone at 0xFFFFFFFF. A two-byte
// weight starts with at most 0xFE and the larger ones with 0xFF, so their sort key bytes keep the
// same order.
constexpr uint32_t kLargestCode = 0xFE39FE39;
constexpr uint32_t kLargestWeight = 0xFFFFFFFF;
constexpr uint32_t kChineseWeight = 0xFFA00000;
constexpr uint32_t kFourByteWeight = 0xFF000000;

unsigned multibyte_length(const CHARSET_INFO* cs, const uint8_t* p, const uint8_t* end) {
  return qn_is_mb_char_gb18030(cs, as_chars(p), as_chars(end));
}

// A single byte's weight: its collation_map entry, or the byte itself without a map.
uint32_t single_byte_weight(const CHARSET_INFO* cs, uint8_t byte) {
  return cs->collation_map != nullptr ? cs->collation_map[byte] : byte;
}

// One character of a text: its length and weight.
struct Weighed {
  unsigned length;
  bool multibyte;
  uint32_t weight;
};

// Compare, sort key and hash all cut their text here, which keeps them in agreement on characters
// and weights. p must be before end, because a byte that starts no multibyte character is read and
// weighed singly.
Weighed weigh(const CHARSET_INFO* cs, const uint8_t* p, const uint8_t* end) {
  if (const unsigned length = multibyte_length(cs, p, end); length != 0) {
    return {length, true, qn_gb18030_weight(cs, p, length)};
  }
  return {1, false, single_byte_weight(cs, *p)};
}

// An order of 0 means that no difference was found before one of the texts ran out. The two
// pointers then show which text still has a tail.
struct Walk {
  int order;
  const uint8_t* a;  // where each text's walk stopped
  const uint8_t* b;
};

Walk walk(const CHARSET_INFO* cs, const uint8_t* a, const uint8_t* a_end, const uint8_t* b,
          const uint8_t* b_end) {
  while (a < a_end && b < b_end) {
    const Weighed x = weigh(cs, a, a_end);
    const Weighed y = weigh(cs, b, b_end);
    // The kind of character decides before the weight does, so byte 0x7A sorts before the pair 81
    // 40 whatever the collation_map gives for it.
    if (x.multibyte != y.multibyte) return {x.multibyte ? 1 : -1, a, b};
    if (x.weight != y.weight) {
      // Multibyte weights use the full 32 bits, where a difference taken as int could have the
      // wrong sign: 0xFFFFFFFF less 0x8140 would come out negative. Single-byte weights are small
      // enough to subtract.
      const int order = x.multibyte ? (x.weight < y.weight ? -1 : 1)
                                    : static_cast<int>(x.weight) - static_cast<int>(y.weight);
      return {order, a, b};
    }
    // Each side advances by its own length, since a two-byte and a four-byte character can have
    // equal weights.
    a += x.length;
    b += y.length;
  }
  return {0, a, b};
}

int compare_texts(const CHARSET_INFO* cs, const uint8_t* a, size_t alen, const uint8_t* b,
                  size_t blen, bool b_is_prefix) {
  const Walk w = walk(cs, a, a + alen, b, b + blen);
  if (w.order != 0) return w.order;
  // With b_is_prefix a longer first text counts as no longer than b: lengths 5 and 3 become 3 and
  // 3 and give 0. A shorter first text still sorts first.
  return quarn::charset::clamped_difference(b_is_prefix && blen < alen ? blen : alen, blen);
}

// The characters of the LIKE matcher: multibyte characters by their byte rules, matching when
// they weigh the same.
struct Gb18030_characters {
  const CHARSET_INFO* cs;

  // The answer is at least 1 even for a byte that starts no character, so a caller stepping by it
  // moves forward.
  [[nodiscard]] size_t length(const char* p, const char* end) const {
    const unsigned length = qn_is_mb_char_gb18030(cs, p, end);
    return length != 0 ? length : 1;
  }
  [[nodiscard]] bool equal(const char* text, size_t text_length, const char* pattern,
                           size_t pattern_length) const {
    const auto* t = reinterpret_cast<const uint8_t*>(text);
    const auto* p = reinterpret_cast<const uint8_t*>(pattern);
    // A single byte and a multibyte character never match. Lengths 2 and 4 may, because both are
    // then compared by weight.
    if ((text_length == 1) != (pattern_length == 1)) return false;
    if (text_length == 1) return single_byte_weight(cs, *t) == single_byte_weight(cs, *p);
    return qn_gb18030_weight(cs, t, static_cast<unsigned>(text_length)) ==
           qn_gb18030_weight(cs, p, static_cast<unsigned>(pattern_length));
  }
};

// Whether every byte of 0x80 or more starts a complete multibyte character.
bool is_well_formed(const CHARSET_INFO* cs, const char* p, const char* end) {
  // The byte count is passed as the character limit. A text cannot hold more characters than
  // bytes, so the limit does not cut the check short.
  int error = 0;
  qn_well_formed_length_gb18030(cs, p, end, static_cast<size_t>(end - p), &error);
  return error == 0;
}

}  // namespace

uint32_t qn_gb18030_weight(const CHARSET_INFO* cs, const uint8_t* p, unsigned length) {
  const uint32_t code = quarn::charset::code_of(p, length);
  if (code == kLargestCode) return kLargestWeight;
  if (const unsigned rank = quarn::charset::gb18030_pinyin_rank(code, length); rank != 0) {
    return kChineseWeight + rank;
  }
  // A character without case gives 0 here, which is also below 0x80, so the test that follows
  // makes it weigh by its own code too.
  uint32_t upper = qn_gb18030_case_code(cs, p, length, true);
  // A single-byte upper case (dotless i, long s) would weigh below every multibyte character
  // in the key but not in compare: such a character weighs by its own code.
  if (upper < 0x80) upper = code;
  if (upper <= 0xFFFF) return upper;
  const uint32_t index = quarn::charset::gb18030_linear_index(upper >> 24, upper >> 16 & 0xFF,
                                                              upper >> 8 & 0xFF, upper & 0xFF);
  // Four-byte codes number 126 * 10 * 126 * 10 = 1,587,600, far fewer than the 0xA00000 values
  // between this base and the Chinese one, so the two bands stay apart.
  return kFourByteWeight + index;
}

int qn_compare_gb18030(const CHARSET_INFO* cs, const uint8_t* a, size_t alen, const uint8_t* b,
                       size_t blen, bool b_is_prefix) {
  return compare_texts(cs, a, alen, b, blen, b_is_prefix);
}

int qn_compare_pad_gb18030(const CHARSET_INFO* cs, const uint8_t* a, size_t alen, const uint8_t* b,
                           size_t blen) {
  const Walk w = walk(cs, a, a + alen, b, b + blen);
  if (w.order != 0) return w.order;
  // At most one text has a tail left. When both ended together the last line runs on an empty tail
  // of b.
  if (w.a < a + alen) return quarn::charset::tail_against_spaces(w.a, a + alen, true);
  return quarn::charset::tail_against_spaces(w.b, b + blen, false);
}

int qn_compare_nocase_cstr_gb18030(const CHARSET_INFO* cs, const char* a, const char* b) {
  return compare_texts(cs, reinterpret_cast<const uint8_t*>(a), std::strlen(a),
                       reinterpret_cast<const uint8_t*>(b), std::strlen(b), false);
}

size_t qn_make_sort_key_gb18030(const CHARSET_INFO* cs, uint8_t* dst, size_t dstlen,
                                unsigned nweights, const uint8_t* src, size_t srclen,
                                unsigned flags) {
  const uint8_t* s = src;
  const uint8_t* const src_end = src + srclen;
  uint8_t* d = dst;
  uint8_t* const dst_end = dst + dstlen;
  for (; s < src_end && d < dst_end && nweights != 0; --nweights) {
    const Weighed c = weigh(cs, s, src_end);
    s += c.length;
    if (!c.multibyte) {
      *d++ = static_cast<uint8_t>(c.weight);
      continue;
    }
    // A weight up to 0xFFFF gives two bytes and a larger one four, high byte first: 0xFFA00005
    // becomes FF A0 00 05. A full dst may cut a weight in the middle.
    for (int shift = c.weight <= 0xFFFF ? 8 : 24; shift >= 0 && d < dst_end; shift -= 8) {
      *d++ = static_cast<uint8_t>(c.weight >> shift);
    }
  }
  // nweights now holds the weights not yet used, which the padding needs together with the
  // position reached.
  return qn_sort_key_pad(cs, dst, d, dst_end, nweights, flags);
}

void qn_hash_gb18030(const CHARSET_INFO* cs, const uint8_t* key, size_t length, uint64_t* nr1,
                     uint64_t* nr2) {
  // Trailing spaces are dropped because the padded compare ignores them, and texts that it finds
  // equal must hash alike.
  length = qn_length_without_trailing_spaces_8bit(cs, reinterpret_cast<const char*>(key), length);
  const uint8_t* p = key;
  const uint8_t* const end = key + length;
  uint64_t a1 = *nr1;
  uint64_t a2 = *nr2;
  while (p < end) {
    const Weighed c = weigh(cs, p, end);
    if (!c.multibyte && *p >= 0x80) break;  // the rest is not hashed
    // All four bytes go in, low byte first, even for a single-byte character: weight 0x41 adds 41,
    // 00, 00, 00. Hashing the weight rather than the code gives both cases of a letter the same
    // hash.
    for (unsigned i = 0; i < 4; ++i) {
      const uint64_t byte = c.weight >> (8 * i) & 0xFF;
      a1 ^= (byte * (a2 + 3 * i + (a1 & 63))) + (a1 << 8);
    }
    // Four steps of 3 make 12, so the multiplier series runs on from one character to the next:
    // the last byte used a2 + 9, the next one uses a2 + 12.
    a2 += 12;
    p += c.length;
  }
  *nr1 = a1;
  *nr2 = a2;
}

int qn_wildcmp_gb18030(const CHARSET_INFO* cs, const char* text, const char* text_end,
                       const char* pattern, const char* pattern_end, int escape, int one,
                       int many) {
  if (!is_well_formed(cs, text, text_end) || !is_well_formed(cs, pattern, pattern_end)) return 1;
  // The escape is compared as a code; one of several bytes never equals a pattern byte.
  const quarn::charset::Gb18030Code code =
      escape < 0 ? quarn::charset::Gb18030Code{0, 0}
                 : quarn::charset::gb18030_encode(static_cast<uint64_t>(escape));
  // INT_MIN equals no byte value, so it turns the escape off when there is none or when its code
  // has several bytes. A backslash gives 0x5C.
  const int escape_byte = code.length == 1 ? static_cast<int>(code.bytes) : INT_MIN;
  return quarn::charset::wildcard_match(Gb18030_characters{cs}, text, text_end, pattern,
                                        pattern_end, escape_byte, one, many, 1);
}

constinit const QN_COLLATION_OPS qn_collation_ops_gb18030_chinese_ci = {
    nullptr,
    nullptr,
    &qn_compare_gb18030,
    &qn_compare_pad_gb18030,
    &qn_make_sort_key_gb18030,
    &qn_sort_key_length_simple,
    &qn_like_bounds_mb,
    &qn_wildcmp_gb18030,
    &qn_compare_nocase_cstr_gb18030,
    &qn_find_substring_mb,
    &qn_hash_gb18030,
    &qn_can_propagate_always,
};
