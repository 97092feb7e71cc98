// big5_chinese_ci and gbk_chinese_ci, and the three Chinese _ci collation tables.
#include "catalogue/char_length.h"
#include "catalogue/charset_ops_tables.h"
#include "cjk/chinese_ops.h"
#include "cjk/cjk_collation_ops.h"
#include "cjk/pair_compare.h"
#include "single_byte/collation_8bit.h"
#include "tables/big5_stroke_groups.h"

namespace {

using quarn::charset::as_chars;

uint32_t big5_code(uint8_t lead, uint8_t trail) { return static_cast<uint32_t>(lead) << 8 | trail; }

// Rank 0 gets weight 0x8100, so the first key byte of a gbk pair is at least 0x81, as long as the
// weight fits 16 bits.
constexpr uint32_t kGbkFirstWeight = 0x8100;

// The index is computed without a check here, so lead and trail must already form a gbk pair;
// pair_sort_key makes sure of that with is_pair.
uint32_t gbk_weight(uint8_t lead, uint8_t trail) {
  return kGbkFirstWeight + qn_gbk_order[quarn::charset::gbk_order_index(lead, trail)];
}

uint16_t big5_key(uint8_t lead, uint8_t trail) {
  return quarn::charset::big5_stroke_group(static_cast<uint16_t>(big5_code(lead, trail)));
}

// The cast loses nothing while ranks stay at or below 0x7EFF, since 0x8100 + 0x7EFF = 0xFFFF.
// Taking the same weight as the comparison keeps key order in step with it.
uint16_t gbk_key(uint8_t lead, uint8_t trail) {
  return static_cast<uint16_t>(gbk_weight(lead, trail));
}

// A pair writes the two bytes of its key (the low one when room remains), a single byte its
// collation_map weight; then the weights still owed are padded.
size_t pair_sort_key(const CHARSET_INFO* cs, quarn::charset::Is_mb_char_fn is_pair,
                     uint16_t (*key_of)(uint8_t, uint8_t), uint8_t* dst, size_t dstlen,
                     unsigned nweights, const uint8_t* src, size_t srclen, unsigned flags) {
  const uint8_t* const map = cs->collation_map;
  const uint8_t* s = src;
  const uint8_t* const src_end = src + srclen;
  uint8_t* d = dst;
  uint8_t* const dst_end = dst + dstlen;
  // nweights counts characters, not bytes, so a pair uses up one weight although it writes two
  // bytes. With nweights 5 and ample room, one single byte and one pair write three bytes and
  // leave 3 weights for the padding.
  for (; s < src_end && d < dst_end && nweights != 0; --nweights) {
    // Anything that is not a full pair, including a lead byte cut off at the end, takes the
    // single-byte branch. Each pass therefore consumes at least one byte and s never passes
    // src_end.
    if (is_pair(cs, as_chars(s), as_chars(src_end)) == 2) {
      const uint16_t key = key_of(s[0], s[1]);
      *d++ = static_cast<uint8_t>(key >> 8);
      // The loop condition guarantees room for one byte only. With dstlen 2, a single byte
      // followed by a pair of key A440 ends in A4, and the 40 is dropped.
      if (d < dst_end) *d++ = static_cast<uint8_t>(key & 0xFF);
      s += 2;
    } else {
      *d++ = map[*s++];
    }
  }
  return qn_sort_key_pad(cs, dst, d, dst_end, nweights, flags);
}

}  // namespace

// Pairs are weighed by big5_code here, while the sort key below uses big5_key; swapping one for
// the other would make pairs of a stroke group compare equal.
int qn_compare_big5(const CHARSET_INFO* cs, const uint8_t* a, size_t alen, const uint8_t* b,
                    size_t blen, bool b_is_prefix) {
  return quarn::charset::compare_pairs(cs, &qn_is_mb_char_big5, &big5_code, a, alen, b, blen,
                                       b_is_prefix);
}

int qn_compare_pad_big5(const CHARSET_INFO* cs, const uint8_t* a, size_t alen, const uint8_t* b,
                        size_t blen) {
  return quarn::charset::compare_pad_pairs(cs, &qn_is_mb_char_big5, &big5_code, a, alen, b, blen);
}

// Pairs of different codes may give the same two bytes here, because big5_key maps each pair to
// its stroke group first.
size_t qn_make_sort_key_big5(const CHARSET_INFO* cs, uint8_t* dst, size_t dstlen, unsigned nweights,
                             const uint8_t* src, size_t srclen, unsigned flags) {
  return pair_sort_key(cs, &qn_is_mb_char_big5, &big5_key, dst, dstlen, nweights, src, srclen,
                       flags);
}

int qn_compare_gbk(const CHARSET_INFO* cs, const uint8_t* a, size_t alen, const uint8_t* b,
                   size_t blen, bool b_is_prefix) {
  return quarn::charset::compare_pairs(cs, &qn_is_mb_char_gbk, &gbk_weight, a, alen, b, blen,
                                       b_is_prefix);
}

int qn_compare_pad_gbk(const CHARSET_INFO* cs, const uint8_t* a, size_t alen, const uint8_t* b,
                       size_t blen) {
  return quarn::charset::compare_pad_pairs(cs, &qn_is_mb_char_gbk, &gbk_weight, a, alen, b, blen);
}

size_t qn_make_sort_key_gbk(const CHARSET_INFO* cs, uint8_t* dst, size_t dstlen, unsigned nweights,
                            const uint8_t* src, size_t srclen, unsigned flags) {
  return pair_sort_key(cs, &qn_is_mb_char_gbk, &gbk_key, dst, dstlen, nweights, src, srclen, flags);
}

// The entries are positional: compare, compare_pad, make_sort_key, then the NUL-terminated
// caseless compare. Only the first three are specific to big5.
constinit const QN_COLLATION_OPS qn_collation_ops_big5_chinese_ci =
    quarn::charset::cjk_ci_collation_ops({&qn_compare_big5, &qn_compare_pad_big5,
                                          &qn_make_sort_key_big5, &qn_compare_nocase_cstr_mb});
constinit const QN_COLLATION_OPS qn_collation_ops_gb2312_chinese_ci =
    quarn::charset::cjk_ci_collation_ops(
        {&qn_compare_8bit, &qn_compare_pad_8bit, &qn_make_sort_key_mb, &qn_compare_nocase_cstr_mb});
constinit const QN_COLLATION_OPS qn_collation_ops_gbk_chinese_ci =
    quarn::charset::cjk_ci_collation_ops(
        {&qn_compare_gbk, &qn_compare_pad_gbk, &qn_make_sort_key_gbk, &qn_compare_nocase_cstr_mb});
