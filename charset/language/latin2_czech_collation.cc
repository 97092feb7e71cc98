// latin2_czech_cs: its pass tables, weight sequence, operations and operation table.
#include "language/latin2_czech_collation.h"

#include <algorithm>
#include <cstring>

#include "binary/binary_ops.h"
#include "catalogue/charset_ops_tables.h"
#include "language/czech_letters.h"
#include "language/weight_sequence_compare.h"
#include "records/charset_state.h"
#include "single_byte/collation_8bit.h"

// clang-format off
constexpr uint8_t qn_collation_map_latin2_czech_cs[256] = {
    0xB3, 0x94, 0x95, 0x96, 0x97, 0x98, 0x99, 0x9A, 0x9B, 0xB4, 0x9C, 0x9D, 0x9E, 0x9F, 0xA0, 0xA1,
    0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7, 0xA8, 0xA9, 0xAA, 0xAB, 0xAC, 0xAD, 0xAE, 0xAF, 0xB0, 0xB1,
    0x02, 0xB5, 0xB6, 0xB7, 0xB8, 0xB9, 0xBA, 0xBB, 0xBC, 0xBD, 0xBE, 0xBF, 0xC0, 0xB2, 0xC1, 0xC2,
    0x8A, 0x8B, 0x8C, 0x8D, 0x8E, 0x8F, 0x90, 0x91, 0x92, 0x93, 0xC3, 0xC4, 0xC5, 0xC6, 0xC7, 0xC8,
    0xC9, 0x04, 0x10, 0x12, 0x1A, 0x20, 0x2A, 0x2C, 0x2E, 0x33, 0x39, 0x3B, 0x3D, 0x45, 0x47, 0x4D,
    0x57, 0x59, 0x5B, 0x61, 0x69, 0x6F, 0x79, 0x7B, 0x7D, 0x7F, 0x83, 0xCA, 0xCB, 0xCC, 0xCD, 0xCE,
    0xCF, 0x03, 0x0F, 0x11, 0x19, 0x1F, 0x29, 0x2B, 0x2D, 0x32, 0x38, 0x3A, 0x3C, 0x44, 0x46, 0x4C,
    0x56, 0x58, 0x5A, 0x60, 0x68, 0x6E, 0x78, 0x7A, 0x7C, 0x7E, 0x82, 0xD0, 0xD1, 0xD2, 0xD3, 0xD4,
    0xD5, 0xD5, 0xD5, 0xD5, 0xD5, 0xD5, 0xD5, 0xD6, 0xD7, 0xD8, 0xD9, 0xDA, 0xDB, 0xDC, 0xDD, 0xDE,
    0xDF, 0xE0, 0xE1, 0xE2, 0xE3, 0xE4, 0xE5, 0xE6, 0xE7, 0xE8, 0xE9, 0xEA, 0xEB, 0xEC, 0xED, 0xEE,
    0xEF, 0x0E, 0xF0, 0x43, 0xF1, 0x41, 0x65, 0xF2, 0xF3, 0x63, 0x67, 0x6B, 0x87, 0xF4, 0x85, 0x89,
    0xF5, 0x0D, 0xF6, 0x42, 0xF7, 0x40, 0x64, 0xF8, 0xF9, 0x62, 0x66, 0x6A, 0x86, 0xFA, 0x84, 0x88,
    0x5F, 0x06, 0x08, 0x0C, 0x0A, 0x3F, 0x16, 0x18, 0x14, 0x22, 0x28, 0x26, 0x24, 0x35, 0x37, 0x1C,
    0x1E, 0x4B, 0x49, 0x4F, 0x51, 0x55, 0x53, 0xFB, 0x5D, 0x73, 0x71, 0x77, 0x75, 0x81, 0x6D, 0xFC,
    0x5E, 0x05, 0x07, 0x0B, 0x09, 0x3E, 0x15, 0x17, 0x13, 0x21, 0x27, 0x25, 0x23, 0x34, 0x36, 0x1B,
    0x1D, 0x4A, 0x48, 0x4E, 0x50, 0x54, 0x52, 0xFD, 0x5C, 0x72, 0x70, 0x76, 0x74, 0x80, 0x6C, 0xFE,
};
// clang-format on

namespace {

using quarn::charset::czech::base_index;
using quarn::charset::czech::kBaseCount;
using quarn::charset::czech::kLetters;
using quarn::charset::czech::Letter;

constexpr int kPasses = 4;
constexpr uint8_t kIgnored = 0;
constexpr uint8_t kEndOfPass = 1;
constexpr uint8_t kSpace = 2;
constexpr uint8_t kContraction = 255;
// The weight of the first letter, and of the first byte that only pass 3 weighs.
constexpr uint8_t kFirstWeight = 3;
constexpr uint8_t kFirstPunctuation = 148;
// A pass leaves 252 weights free (0 ignores, 1 ends a pass, 2 is the space, 255 begins a
// contraction), and the letters, their contractions, the digits and the other bytes would
// need 258 in pass 3: these seven C1 control bytes share one.
constexpr uint8_t kSharedFirst = 0x80;
constexpr uint8_t kSharedLast = 0x86;

// Tried in this order at a byte whose weight is kContraction.
struct Contraction {
  const char* text;
  size_t length;
  uint8_t weights[kPasses];
};
constexpr Contraction kContractions[] = {
    {"ch", 2, {12, 25, 47, 47}}, {"Ch", 2, {12, 25, 48, 48}}, {"CH", 2, {12, 25, 49, 49}},
    {"c", 1, {5, 10, 17, 17}},   {"C", 1, {5, 10, 18, 18}},
};

struct Pass_tables {
  uint8_t weight[kPasses][256];
  // The weights that the letter order leaves for the contraction rows: c, C, then ch, Ch, CH.
  uint8_t reserved[5][kPasses];
};

constexpr Pass_tables make_pass_tables() {
  Pass_tables t{};
  uint8_t accent = kFirstWeight;  // pass 1: one weight for each letter, case aside
  uint8_t each = kFirstWeight;    // passes 2 and 3: one for each letter in each case
  const auto set = [&t](int pass, uint8_t byte, uint8_t weight) { t.weight[pass][byte] = weight; };
  for (const Letter& letter : kLetters) {
    const auto base = static_cast<uint8_t>(kFirstWeight + base_index(letter.base));
    if (letter.is_contraction()) {
      for (int spelling = 0; spelling < 3; ++spelling) {
        t.reserved[2 + spelling][0] = base;
        t.reserved[2 + spelling][1] = accent;
        t.reserved[2 + spelling][2] = t.reserved[2 + spelling][3] = each++;
      }
      ++accent;
      continue;
    }
    for (const uint8_t byte : {letter.latin2_lower, letter.latin2_upper}) {
      set(0, byte, base);
      set(1, byte, accent);
      set(2, byte, each);
      set(3, byte, each);
      if (byte == 'c' || byte == 'C') {
        uint8_t* const row = t.reserved[byte == 'c' ? 0 : 1];
        row[0] = base;
        row[1] = accent;
        row[2] = row[3] = each;
      }
      ++each;
    }
    ++accent;
  }
  for (uint8_t digit = '0'; digit <= '9'; ++digit) {
    set(0, digit, static_cast<uint8_t>(kFirstWeight + kBaseCount + (digit - '0')));
    set(1, digit, accent++);
    set(2, digit, each);
    set(3, digit, each++);
  }
  for (int pass = 0; pass < kPasses; ++pass) {
    set(pass, 'c', kContraction);
    set(pass, 'C', kContraction);
  }
  // The tab is a space in passes 0 to 2 only, so that a trailing tab still counts.
  for (int pass = 0; pass < 3; ++pass) set(pass, '\t', kSpace);
  for (int pass = 0; pass < kPasses; ++pass) set(pass, ' ', kSpace);
  // Every other byte weighs in pass 3 alone: the control bytes but NUL and tab, then the
  // hyphen, then the rest in byte order.
  uint8_t punctuation = kFirstPunctuation;
  for (uint8_t byte = 0x01; byte < 0x20; ++byte) {
    if (byte != '\t') set(3, byte, punctuation++);
  }
  set(3, '-', punctuation++);
  for (int byte = 0; byte < 256; ++byte) {
    if (t.weight[3][byte] != kIgnored) continue;
    if (byte > kSharedFirst && byte <= kSharedLast) {
      set(3, static_cast<uint8_t>(byte), t.weight[3][kSharedFirst]);
    } else {
      set(3, static_cast<uint8_t>(byte), punctuation++);
    }
  }
  return t;
}

constexpr Pass_tables kTables = make_pass_tables();

constexpr bool contraction_rows_match_the_letter_order() {
  constexpr int kRowOf[5] = {3, 4, 0, 1, 2};  // c, C, ch, Ch, CH in kContractions
  for (int i = 0; i < 5; ++i) {
    for (int pass = 0; pass < kPasses; ++pass) {
      if (kContractions[kRowOf[i]].weights[pass] != kTables.reserved[i][pass]) return false;
    }
  }
  return true;
}

constexpr bool collation_map_is_pass_three() {
  for (int byte = 0; byte < 256; ++byte) {
    uint8_t weight = kTables.weight[3][byte];
    if (byte == 'c') weight = kContractions[3].weights[3];
    if (byte == 'C') weight = kContractions[4].weights[3];
    if (qn_collation_map_latin2_czech_cs[byte] != weight) return false;
  }
  return true;
}

constexpr bool no_weight_is_the_end_of_a_pass() {
  for (const auto& pass : kTables.weight) {
    for (const uint8_t weight : pass) {
      if (weight == kEndOfPass) return false;
    }
  }
  return true;
}

constexpr bool only_c_begins_a_contraction() {
  for (const auto& pass : kTables.weight) {
    for (int byte = 0; byte < 256; ++byte) {
      if ((pass[byte] == kContraction) != (byte == 'c' || byte == 'C')) return false;
    }
  }
  return true;
}

static_assert(contraction_rows_match_the_letter_order());
static_assert(collation_map_is_pass_three());
static_assert(no_weight_is_the_end_of_a_pass());
static_assert(only_c_begins_a_contraction());
// The last weight that the punctuation took is 254, the largest below kContraction.
static_assert(*std::max_element(qn_collation_map_latin2_czech_cs,
                                qn_collation_map_latin2_czech_cs + 256) == 254);

// The weights of one text, pass after pass.
class Weight_sequence {
 public:
  Weight_sequence(const uint8_t* text, size_t length)
      : start_(text), end_(text + length), p_(text), word_(text), spaces_end_(text) {}

  // The next weight: a pass weight, 2 for spaces, 1 at the end of passes 0 to 2, and 0 at
  // the end of pass 3 (from then on).
  uint8_t next() {
    for (;;) {
      produced_by_ = pass_;
      if (p_ == end_) {
        if (pass_ == 3) return 0;
        // Pass 1 takes the last word after pass 0; passes 2 and 3 the whole text.
        p_ = pass_ == 0 ? word_ : start_;
        ++pass_;
        return kEndOfPass;
      }
      const uint8_t* const table = kTables.weight[pass_];
      const uint8_t weight = table[*p_];
      if (weight == kIgnored) {
        ++p_;
      } else if (weight == kSpace) {
        if (p_ < spaces_end_) {  // inside a run of pass 3 already known not to end the text
          ++p_;
          return kSpace;
        }
        const uint8_t* after = p_;
        while (after != end_ && table[*after] == kSpace) ++after;
        if (after == end_) {
          p_ = end_;  // trailing spaces do not count
        } else if (pass_ == 3) {
          spaces_end_ = after;
          ++p_;
          return kSpace;
        } else if (pass_ == 2) {
          p_ = after;
          return kSpace;
        } else {
          // Passes 0 and 1 take turns over each word.
          pass_ ^= 1;
          p_ = word_;
          word_ = after;
          return kSpace;
        }
      } else if (weight == kContraction) {
        return contraction();
      } else {
        ++p_;
        return weight;
      }
    }
  }

  // The pass that produced the last value of next().
  int produced_by() const { return produced_by_; }

 private:
  uint8_t contraction() {
    const size_t left = static_cast<size_t>(end_ - p_);
    for (const Contraction& row : kContractions) {
      if (row.length <= left && std::memcmp(p_, row.text, row.length) == 0) {
        p_ += row.length;
        return row.weights[pass_];
      }
    }
    ++p_;  // not reached: the single-letter rows match every byte that begins a contraction
    return kContraction;
  }

  const uint8_t* start_;
  const uint8_t* end_;
  const uint8_t* p_;
  const uint8_t* word_;        // where pass 0 or 1 takes up the text again
  const uint8_t* spaces_end_;  // pass 3: the end of the run of spaces at p_
  int pass_ = 0;
  int produced_by_ = 0;
};

}  // namespace

int qn_compare_czech(const CHARSET_INFO*, const uint8_t* a, size_t alen, const uint8_t* b,
                     size_t blen, bool b_is_prefix) {
  return quarn::charset::compare_weight_sequences<Weight_sequence>(a, alen, b, blen, b_is_prefix);
}

int qn_compare_pad_czech(const CHARSET_INFO* cs, const uint8_t* a, size_t alen, const uint8_t* b,
                         size_t blen) {
  return quarn::charset::compare_weight_sequences_padded<Weight_sequence>(cs, a, alen, b, blen);
}

size_t qn_make_sort_key_czech(const CHARSET_INFO*, uint8_t* dst, size_t dstlen, unsigned,
                              const uint8_t* src, size_t srclen, unsigned flags) {
  unsigned passes = flags & 0xF;
  if (passes == 0) passes = 0xF;
  Weight_sequence weights(src, srclen);
  uint8_t* pos = dst;
  uint8_t* const end = dst + dstlen;
  while (pos < end) {
    const uint8_t weight = weights.next();
    if ((passes & (1u << weights.produced_by())) != 0) *pos++ = weight;
    if (weight == 0) break;
  }
  if ((flags & qn_sort_key_pad_flag) != 0) {
    std::memset(pos, ' ', static_cast<size_t>(end - pos));
    return dstlen;
  }
  return static_cast<size_t>(pos - dst);
}

size_t qn_sort_key_length_czech(const CHARSET_INFO*, size_t length) { return 4 * length + 4; }

bool qn_like_bounds_czech(const CHARSET_INFO* cs, const char* pattern, size_t length, char escape,
                          char one, char many, size_t result_length, char* min, char* max,
                          size_t* min_length, size_t* max_length) {
  const char* p = pattern;
  const char* const pattern_end = pattern + length;
  size_t written = 0;
  for (; p != pattern_end && written < result_length; ++p) {
    if (*p == one || *p == many) break;
    char byte = *p;
    if (byte == escape && p + 1 != pattern_end) {
      byte = *++p;
    } else {
      const uint8_t weight = kTables.weight[0][static_cast<unsigned char>(byte)];
      if (weight == kIgnored) continue;
      if (weight == kEndOfPass || weight == kSpace || weight == kContraction) break;
    }
    min[written] = max[written] = byte;
    ++written;
  }
  *min_length = (quarn::charset::state_bits(*cs) & CS_STATE_BINARY) != 0 ? written : result_length;
  *max_length = result_length;
  std::memset(min + written, ' ', result_length - written);
  std::memset(max + written, '9', result_length - written);
  return false;
}

constinit const QN_COLLATION_OPS qn_collation_ops_latin2_czech_cs = {
    nullptr,
    nullptr,
    &qn_compare_czech,
    &qn_compare_pad_czech,
    &qn_make_sort_key_czech,
    &qn_sort_key_length_czech,
    &qn_like_bounds_czech,
    &qn_wildcmp_bin,
    &qn_compare_nocase_cstr_8bit,
    &qn_find_substring_8bit,
    &qn_hash_8bit,
    &qn_can_propagate_always,
};
