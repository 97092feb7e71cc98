// cp1250_czech_cs: its pass tables, weight sequence, operations and operation table.
#include "language/cp1250_czech_collation.h"

#include <algorithm>
#include <cstring>

#include "catalogue/charset_ops_tables.h"
#include "language/czech_letters.h"
#include "language/weight_sequence_compare.h"
#include "records/charset_state.h"
#include "single_byte/charset_8bit.h"
#include "single_byte/collation_8bit.h"

namespace {

using quarn::charset::czech::base_index;
using quarn::charset::czech::kBaseCount;
using quarn::charset::czech::kLetters;
using quarn::charset::czech::Letter;

constexpr uint8_t kContraction = 255;
// Pass 1: the other bytes (in byte order), the space, the digits, then the base letters.
constexpr uint8_t kFirstOther = 16;  // above every pass-2 weight of a letter
constexpr uint8_t kSpaceWeight = 130;
constexpr uint8_t kFirstDigit = 146;
constexpr uint8_t kFirstLetter = 164;
// Pass 2 of everything but letters.
constexpr uint8_t kPlain = 1;

// Tried in this order at a byte whose weight is kContraction.
struct Contraction {
  const char* text;
  size_t length;
  uint8_t weights[2];  // pass 1, pass 2
};
constexpr Contraction kContractions[] = {
    {"ch", 2, {173, 3}}, {"c", 1, {166, 2}}, {"Ch", 2, {173, 2}},
    {"CH", 2, {173, 1}}, {"C", 1, {166, 1}},
};

struct Pass_tables {
  uint8_t weight[2][256];  // pass 1, pass 2
  uint8_t like_max[256];
  uint8_t largest_letter_case;  // the largest pass-2 weight of a letter
  uint8_t others_end;           // the pass-1 weight after the other bytes'
};

constexpr Pass_tables make_pass_tables() {
  Pass_tables t{};
  bool is_letter[256] = {};
  // Pass 2 counts up within each base letter: upper case, then lower case, letter by letter.
  uint8_t case_and_accent[kBaseCount] = {};
  for (const Letter& letter : kLetters) {
    if (letter.is_contraction()) continue;
    const int base = base_index(letter.base);
    const auto primary = static_cast<uint8_t>(kFirstLetter + base);
    for (const uint8_t byte : {letter.cp1250_upper, letter.cp1250_lower}) {
      t.weight[0][byte] = primary;
      t.weight[1][byte] = ++case_and_accent[base];
      t.largest_letter_case = std::max(t.largest_letter_case, t.weight[1][byte]);
      is_letter[byte] = true;
    }
  }
  for (uint8_t digit = '0'; digit <= '9'; ++digit) {
    t.weight[0][digit] = static_cast<uint8_t>(kFirstDigit + (digit - '0'));
    t.weight[1][digit] = kPlain;
  }
  t.weight[0][u8' '] = kSpaceWeight;
  t.weight[1][u8' '] = kPlain;
  uint8_t other = kFirstOther;
  for (int byte = 0; byte < 256; ++byte) {
    if (is_letter[byte] || t.weight[0][byte] != 0) continue;
    t.weight[0][byte] = other++;
    t.weight[1][byte] = kPlain;
  }
  t.others_end = other;
  t.weight[0][u8'c'] = t.weight[1][u8'c'] = kContraction;
  t.weight[0][u8'C'] = t.weight[1][u8'C'] = kContraction;
  for (int byte = 0; byte < 256; ++byte) t.like_max[byte] = static_cast<uint8_t>(byte);
  t.like_max[u8'c'] = 'i';
  t.like_max[u8'C'] = 'I';
  return t;
}

constexpr Pass_tables kTables = make_pass_tables();

// The (pass 1, pass 2) pair of a byte, c and C through their single-letter rows.
constexpr int pair_of(int byte) {
  if (byte == 'c') return kContractions[1].weights[0] << 8 | kContractions[1].weights[1];
  if (byte == 'C') return kContractions[4].weights[0] << 8 | kContractions[4].weights[1];
  return kTables.weight[0][byte] << 8 | kTables.weight[1][byte];
}

constexpr bool every_byte_weighs_apart() {
  for (int a = 0; a < 256; ++a) {
    if (kTables.weight[0][a] == 0 || kTables.weight[1][a] == 0) return false;
    for (int b = a + 1; b < 256; ++b) {
      if (pair_of(a) == pair_of(b)) return false;
    }
    for (const Contraction& row : kContractions) {
      if (row.length == 2 && pair_of(a) == (row.weights[0] << 8 | row.weights[1])) return false;
    }
  }
  return true;
}

constexpr bool rows_follow_the_letter_order() {
  // c and C weigh as the first letters of their base; ch takes the base after h.
  return kContractions[1].weights[0] == kFirstLetter + base_index(quarn::charset::czech::Base::c) &&
         kContractions[0].weights[0] ==
             kFirstLetter + base_index(quarn::charset::czech::Base::ch) &&
         kTables.weight[0][u8'h'] + 1 == kContractions[0].weights[0] &&
         kTables.weight[0][u8'i'] == kContractions[0].weights[0] + 1;
}

// The byte with the largest (pass 1, pass 2) pair fills the LIKE maximum, so that every text
// that continues the pattern's prefix sorts at or below it.
constexpr uint8_t heaviest_byte() {
  int heaviest = 0;
  for (int byte = 1; byte < 256; ++byte) {
    if (pair_of(byte) > pair_of(heaviest)) heaviest = byte;
  }
  return static_cast<uint8_t>(heaviest);
}

constexpr uint8_t kLikeMaxFill = heaviest_byte();

static_assert(kLikeMaxFill == 0x9E);  // z with caron
static_assert(every_byte_weighs_apart());
static_assert(rows_follow_the_letter_order());
// A text that ends sorts before the same text with more bytes: pass-2 weights of letters are
// below every pass-1 weight.
static_assert(kTables.largest_letter_case < kFirstOther);
static_assert(kTables.others_end <= kSpaceWeight);

// The weights of one text: pass 1, then pass 2.
class Weight_sequence {
 public:
  Weight_sequence(const uint8_t* text, size_t length)
      : start_(text), end_(text + length), p_(text) {}

  // The next weight; 0 once both passes are done.
  uint8_t next() {
    if (p_ == end_) {
      if (pass_ != 0 || start_ == end_) return 0;
      pass_ = 1;
      p_ = start_;
    }
    produced_by_ = pass_;
    const uint8_t weight = kTables.weight[pass_][*p_];
    if (weight == kContraction) {
      const size_t left = static_cast<size_t>(end_ - p_);
      for (const Contraction& row : kContractions) {
        if (row.length <= left && std::memcmp(p_, row.text, row.length) == 0) {
          p_ += row.length;
          return row.weights[pass_];
        }
      }
    }
    ++p_;
    return weight;
  }

  // The pass (0 for pass 1, 1 for pass 2) that produced the last value of next().
  int produced_by() const { return produced_by_; }

 private:
  const uint8_t* start_;
  const uint8_t* end_;
  const uint8_t* p_;
  int pass_ = 0;
  int produced_by_ = 0;
};

}  // namespace

int qn_compare_cp1250_czech(const CHARSET_INFO*, const uint8_t* a, size_t alen, const uint8_t* b,
                            size_t blen, bool b_is_prefix) {
  return quarn::charset::compare_weight_sequences<Weight_sequence>(a, alen, b, blen, b_is_prefix);
}

int qn_compare_pad_cp1250_czech(const CHARSET_INFO* cs, const uint8_t* a, size_t alen,
                                const uint8_t* b, size_t blen) {
  return quarn::charset::compare_weight_sequences_padded<Weight_sequence>(cs, a, alen, b, blen);
}

size_t qn_make_sort_key_cp1250_czech(const CHARSET_INFO* cs, uint8_t* dst, size_t dstlen, unsigned,
                                     const uint8_t* src, size_t srclen, unsigned flags) {
  unsigned passes = flags & 0x3;
  if (passes == 0) passes = 0x3;
  // Keys of texts that compare_pad finds equal are equal: trailing spaces are left out here too.
  srclen = qn_length_without_trailing_spaces_8bit(cs, reinterpret_cast<const char*>(src), srclen);
  Weight_sequence weights(src, srclen);
  uint8_t* pos = dst;
  uint8_t* const end = dst + dstlen;
  while (pos < end) {
    const uint8_t weight = weights.next();
    if (weight == 0) break;
    if ((passes & (1u << weights.produced_by())) != 0) *pos++ = weight;
  }
  if ((flags & qn_sort_key_pad_flag) != 0) {
    std::memset(pos, 0, static_cast<size_t>(end - pos));
    return dstlen;
  }
  return static_cast<size_t>(pos - dst);
}

bool qn_like_bounds_cp1250_czech(const CHARSET_INFO* cs, const char* pattern, size_t length,
                                 char escape, char one, char many, size_t result_length, char* min,
                                 char* max, size_t* min_length, size_t* max_length) {
  const char* p = pattern;
  const char* const pattern_end = pattern + length;
  size_t written = 0;
  bool only_spaces = true;
  for (; p != pattern_end && written < result_length; ++p) {
    if (*p == escape && p + 1 != pattern_end) {
      ++p;
    } else if (*p == one || *p == many) {
      break;
    }
    const auto byte = static_cast<unsigned char>(*p);
    min[written] = static_cast<char>(byte);
    max[written] = static_cast<char>(kTables.like_max[byte]);
    if (byte != ' ') only_spaces = false;
    ++written;
  }
  *min_length = (quarn::charset::state_bits(*cs) & CS_STATE_BINARY) != 0 ? written : result_length;
  *max_length = result_length;
  std::memset(min + written, ' ', result_length - written);
  std::memset(max + written, kLikeMaxFill, result_length - written);
  return only_spaces;
}

constinit const QN_COLLATION_OPS qn_collation_ops_cp1250_czech_cs = {
    nullptr,
    nullptr,
    &qn_compare_cp1250_czech,
    &qn_compare_pad_cp1250_czech,
    &qn_make_sort_key_cp1250_czech,
    &qn_sort_key_length_simple,
    &qn_like_bounds_cp1250_czech,
    &qn_wildcmp_8bit,
    &qn_compare_nocase_cstr_8bit,
    &qn_find_substring_8bit,
    &qn_hash_8bit,
    &qn_can_propagate_always,
};
