// The weight scanner of the 4.0.0 and 5.2.0 collations: the primary weights of a text, one at a
// time, from the record's pages, contraction trie and implicit-weight rule.
//
// A Decoder reads one character: int operator()(uint64_t* code, const uint8_t* p,
// const uint8_t* end) const, with the results of QN_CHARSET_OPS::decode_char (only whether it
// is above 0 matters here). The scanner allocates nothing and reads the data in place.
#ifndef CHARSET_UCA_UCA_SCANNER_H_
#define CHARSET_UCA_UCA_SCANNER_H_

#include <cstddef>
#include <cstdint>

#include "qn_charset_info.h"
#include "uca/uca_data.h"
#include "uca/uca_implicit_weights.h"
#include "unicode/utf8_codec.h"

namespace quarn::charset::uca {

using Decode_fn = int (*)(const CHARSET_INFO*, uint64_t*, const uint8_t*, const uint8_t*);

// The record's own decoder.
struct Slot_decoder {
  const CHARSET_INFO* cs;
  Decode_fn decode;
  int operator()(uint64_t* code, const uint8_t* p, const uint8_t* end) const {
    return decode(cs, code, p, end);
  }
};

// The utf8mb4 decoder, inlined.
struct Utf8mb4_decoder {
  int operator()(uint64_t* code, const uint8_t* p, const uint8_t* end) const {
    uint32_t c = 0;
    const int used = utf8::decode<utf8::Form::mb4>(&c, p, end);
    *code = c;
    return used;
  }
};

// The node of c's previous-context contraction after the code point previous, or NULL.
inline const QN_UCA_CONTRACTION* context_contraction(const QN_UCA_DATA* uca, uint64_t c,
                                                     uint64_t previous) {
  const QN_UCA_CONTRACTION* node = qn_uca_contraction_find(*uca->contractions, c);
  return node != nullptr ? qn_uca_contraction_find(node->context_children, previous) : nullptr;
}

// The longest contraction that starts with c, whose following code points the decoder reads
// from position on; *end receives the position after it. NULL when there is none.
template <typename Decoder>
const QN_UCA_CONTRACTION* longest_contraction(const QN_UCA_DATA* uca, uint64_t c,
                                              const Decoder& decoder, const uint8_t* position,
                                              const uint8_t* text_end, const uint8_t** end) {
  const QN_UCA_CONTRACTION* node = qn_uca_contraction_find(*uca->contractions, c);
  const QN_UCA_CONTRACTION* longest = nullptr;
  for (const uint8_t* p = position; node != nullptr;) {
    if (node->is_tail) {
      longest = node;
      *end = p;
    }
    uint64_t next = 0;
    const int used = decoder(&next, p, text_end);
    if (used <= 0) break;
    p += used;
    node = qn_uca_contraction_find(node->children, next);
  }
  return longest;
}

// The empty weight list that a scanner starts with.
inline constexpr uint16_t kNoWeights[1] = {0};

template <typename Decoder>
class Uca_scanner {
 public:
  Uca_scanner(const CHARSET_INFO* cs, const uint8_t* text, size_t length, Decoder decoder)
      : position_(text), end_(text + length), uca_(cs->uca_data), decoder_(decoder) {}

  // The next weight (1 to 0xFFFF; 0 only for a contraction whose first weight is 0), or -1
  // at the end. A malformed or cut character ends the text: what follows it is not read.
  int next() {
    if (*weight_ != 0) return *weight_++;
    for (;;) {
      uint64_t c = 0;
      const int used = decoder_(&c, position_, end_);
      if (used <= 0) {
        ++ended_;
        return -1;
      }
      position_ += used;
      ++characters_;
      if (c > uca_->max_char) {
        weight_ = kNoWeights;
        return 0xFFFD;
      }
      if (uca_->has_contractions) {
        if (const QN_UCA_CONTRACTION* node = contraction(c); node != nullptr) {
          weight_ = node->weights + 1;
          return node->weights[0];
        }
        previous_ = c;
      }
      const uint16_t* page = uca_->pages[c >> 8];
      if (page == nullptr) {
        const QN_UCA_IMPLICIT implicit = qn_uca_implicit_weights(c);
        implicit_[0] = implicit.second;
        weight_ = implicit_;
        return implicit.first;
      }
      weight_ = page + (c & 0xFF) * uca_->page_lengths[c >> 8];
      if (*weight_ != 0) return *weight_++;  // else an ignorable character
    }
  }

  [[nodiscard]] bool ended() const { return ended_ != 0; }
  // Characters read so far, every code point of a contraction counted.
  [[nodiscard]] size_t characters() const { return characters_; }

 private:
  [[nodiscard]] uint8_t flags(uint64_t c) const {
    return uca_->contraction_flags[c % QN_CONTRACTION_FLAGS_SIZE];
  }

  // A previous-context contraction of c, else the longest contraction from c (the position
  // then moves past it); NULL when neither applies.
  const QN_UCA_CONTRACTION* contraction(uint64_t c) {
    const uint8_t f = flags(c);
    if ((f & QN_CONTEXT_CURRENT) != 0 && weight_ != kNoWeights &&
        (flags(previous_) & QN_CONTEXT_PREVIOUS) != 0) {
      if (const QN_UCA_CONTRACTION* node = context_contraction(uca_, c, previous_); node) {
        previous_ = 0;
        return node;
      }
    }
    if ((f & QN_CNT_FIRST) == 0) return nullptr;
    const QN_UCA_CONTRACTION* longest =
        longest_contraction(uca_, c, decoder_, position_, end_, &position_);
    if (longest == nullptr) return nullptr;
    characters_ += longest->length - 1;
    return longest;
  }

  unsigned ended_ = 0;
  const uint16_t* weight_ = kNoWeights;
  const uint8_t* position_;
  const uint8_t* end_;
  const QN_UCA_DATA* uca_;
  uint16_t implicit_[2] = {0, 0};
  size_t characters_ = 0;
  Decoder decoder_;
  uint64_t previous_ = 0;
};

}  // namespace quarn::charset::uca

#endif  // CHARSET_UCA_UCA_SCANNER_H_
