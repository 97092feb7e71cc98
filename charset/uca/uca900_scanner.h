// The weight stream of the 9.0.0 collations: level after level, every non-zero weight of the
// text's collation elements at that level, the levels separated by 0.
//
// One scanner reads one text; it never allocates and writes only its own state. Decoder is a
// decoder of uca/uca_scanner.h; Levels is the level count (1 to 4; a fourth level exists only
// for the Japanese parameters, and then only for texts with kana).
//
// next() answers a weight above 0; 0 when a level ended and the next one starts (and in rare
// cases a contraction's or jamo's zero weight); -1 when the last level ended (and from then
// on).
#ifndef CHARSET_UCA_UCA900_SCANNER_H_
#define CHARSET_UCA_UCA900_SCANNER_H_

#include <cstdint>
#include <cstring>

#include "uca/uca900_computed_elements.h"
#include "uca/uca_chinese_step.h"
#include "uca/uca_collation_params.h"
#include "uca/uca_data.h"
#include "uca/uca_scanner.h"

namespace quarn::charset::uca {

// The lead weight that the Japanese collations put before every primary of their Han and
// other-script ranges.
inline constexpr uint16_t kJapaneseLead = 0xFB86;

[[nodiscard]] constexpr bool is_katakana(uint64_t c) {
  return (c >= 0x30A1 && c <= 0x30FA) || (c >= 0x30FC && c <= 0x30FE) ||
         (c >= 0xFF66 && c <= 0xFF9D);
}
[[nodiscard]] constexpr bool is_hiragana(uint64_t c) {
  return (c >= 0x3041 && c <= 0x3096) || c == 0x309D || c == 0x309E;
}
// The same, for the code point before the one of a previous-context contraction.
[[nodiscard]] constexpr bool is_katakana_before(uint64_t c) {
  return (c >= 0x30A1 && c <= 0x30FA) || (c >= 0xFF66 && c <= 0xFF9D);
}
[[nodiscard]] constexpr bool is_hiragana_before(uint64_t c) { return c >= 0x3041 && c <= 0x3096; }

template <typename Decoder, int Levels>
class Uca900_scanner {
 public:
  Uca900_scanner(const CHARSET_INFO* cs, const uint8_t* text, size_t length, Decoder decoder)
      : position_(text),
        end_(text + length),
        start_(text),
        data_(cs->uca_data),
        params_(cs->collation_params),
        decoder_(decoder) {}

  int next() {
    for (;;) {
      while (pending_count_ > 0) {
        const uint16_t w = *pending_;
        pending_ += pending_stride_;
        --pending_count_;
        if (w != 0) return adjust(w);
      }
      uint64_t c = 0;
      const int used = decoder_(&c, position_, end_);
      if (used <= 0) return end_level();
      position_ += used;

      bool context = false;
      uint64_t before = 0;
      if (data_->has_contractions) {
        before = prev_char_;
        if (const QN_UCA_CONTRACTION* node = contraction(c, &context); node != nullptr) {
          if (japanese_level() && context) {
            pending_count_ = 0;
            if (is_katakana_before(before)) return 0x0008;
            if (is_hiragana_before(before)) return 0x0002;
            return node->weights[3];
          }
          return start_pending(node->weights, contraction_pending());
        }
        prev_char_ = c;
      }
      if (japanese_level()) {
        pending_count_ = 0;
        if (is_katakana(c)) return 0x0008;
        if (is_hiragana(c)) return 0x0002;
        continue;
      }
      if (Levels == 4 && level_ == 0 && !has_kana_ && (is_katakana(c) || is_hiragana(c))) {
        has_kana_ = true;
      }
      // Hangul syllables decompose before any page is read (the jamo page may be tailored).
      if (is_hangul_syllable_block(c)) {
        return start_pending(built_, computed_elements(data_, c, built_) - 1);
      }
      const uint16_t* page = data_->pages[c >> 8];
      if (page != nullptr) {
        const unsigned column = c & 0xFF;
        const uint16_t w = page[QN_UCA900_ROW * (1 + level_) + column];
        if (w == 0) {
          pending_count_ = 0;
          continue;
        }
        pending_ = page + QN_UCA900_ROW * (4 + level_) + column;
        pending_stride_ = QN_UCA900_ELEMENT_STRIDE;
        pending_count_ = page[column] - 1u;
        return adjust(w);
      }
      computed_elements(data_, c, built_, is_chinese() ? &zh_implicit_lead : nullptr);
      return start_pending(built_, 1);
    }
  }

  [[nodiscard]] int level() const { return level_; }

  // Four printable ASCII bytes at once while nothing is pending: their weights at the current
  // level from page 0, for records whose page 0 is the static one. False when the next four
  // bytes are not all printable ASCII (or fewer remain).
  bool next_ascii_run(uint16_t weights[4]) {
    if (pending_count_ != 0 || end_ - position_ < 4) return false;
    uint32_t bytes = 0;
    std::memcpy(&bytes, position_, 4);
    for (int i = 0; i < 4; ++i) {
      const uint8_t b = static_cast<uint8_t>(bytes >> (8 * i));
      if (b < 0x20 || b > 0x7E) return false;
      weights[i] = data_->pages[0][QN_UCA900_ROW * (1 + level_) + b];
    }
    position_ += 4;
    return true;
  }

 private:
  [[nodiscard]] bool japanese() const { return params_ == &qn_ja_collation_params; }
  [[nodiscard]] bool is_chinese() const { return params_ == &qn_zh_collation_params; }
  [[nodiscard]] bool japanese_level() const { return Levels == 4 && level_ == 3 && japanese(); }

  // The cells after a contraction's first weight at this level, before its count cell.
  [[nodiscard]] unsigned contraction_pending() const {
    return (3 * 8 - 1 - (level_ + 3)) / 3 + 1;
  }

  int end_level() {
    ++level_;
    if (level_ >= Levels) return -1;
    // Only the Japanese collations have a fourth level, and only texts with kana reach it.
    if (Levels == 4 && level_ == 3 && (!japanese() || !has_kana_)) return -1;
    position_ = start_;
    return 0;
  }

  // Weights laid out as triples (a contraction's, or built ones): the first is returned, up to
  // more of them become pending.
  int start_pending(const uint16_t* elements, unsigned more) {
    const uint16_t first = elements[level_];
    pending_ = elements + level_ + 3;
    pending_stride_ = 3;
    pending_count_ = more;
    return first != 0 ? adjust(first) : 0;
  }

  [[nodiscard]] uint8_t flags(uint64_t c) const {
    return data_->contraction_flags[c % QN_CONTRACTION_FLAGS_SIZE];
  }

  const QN_UCA_CONTRACTION* contraction(uint64_t c, bool* context) {
    const uint8_t f = flags(c);
    if ((f & QN_CONTEXT_CURRENT) != 0 && (flags(prev_char_) & QN_CONTEXT_PREVIOUS) != 0) {
      if (const QN_UCA_CONTRACTION* node = context_contraction(data_, c, prev_char_); node) {
        prev_char_ = 0;
        *context = true;
        return node;
      }
    }
    if ((f & QN_CNT_FIRST) == 0) return nullptr;
    return longest_contraction(data_, c, decoder_, position_, end_, &position_);
  }

  int adjust(uint16_t w) {
    if (params_ == nullptr) return w;
    const QN_REORDER_PARAMS* reorder = params_->reorder;
    if (reorder != nullptr && level_ == 0 && w >= 0x1C47 && !is_chinese() &&
        w <= reorder->max_weight) {
      for (uint32_t i = 0; i < reorder->range_count; ++i) {
        const QN_REORDER_RANGE& range = reorder->ranges[i];
        if (w < range.old_begin || w > range.old_end) continue;
        if (reorder == &qn_ja_reorder_params && range.new_begin == 0) {
          // The pair lead, w: w goes back to the head of the pending list.
          lead_due_ = !lead_due_;
          if (lead_due_) return w;
          pending_ -= pending_stride_;
          ++pending_count_;
          return kJapaneseLead;
        }
        return static_cast<uint16_t>(w - range.old_begin + range.new_begin);
      }
    }
    if (params_->case_first == 1 && level_ == 2 && w <= 0x1F) {
      const bool upper = w == 0x08 || w == 0x09 || w == 0x0A || w == 0x0B || w == 0x0C ||
                         w == 0x0E || w == 0x11 || w == 0x12 || w == 0x1D;
      return w | (upper ? 0x0100 : 0x0300);
    }
    return w;
  }

  int level_ = 0;
  const uint16_t* pending_ = kNoWeights;
  unsigned pending_stride_ = 3;
  unsigned pending_count_ = 0;
  const uint8_t* position_;
  const uint8_t* end_;
  const uint8_t* start_;
  const QN_UCA_DATA* data_;
  const QN_COLLATION_PARAMS* params_;
  uint16_t built_[3 * kComputedElements] = {};
  uint64_t prev_char_ = 0;
  Decoder decoder_;
  bool lead_due_ = true;
  bool has_kana_ = false;
};

}  // namespace quarn::charset::uca

#endif  // CHARSET_UCA_UCA900_SCANNER_H_
