// Where the fixed prefix of a LIKE pattern must end so that no contraction of a Unicode
// collation straddles its end.
//
// A text that matches 'ab%' may go on with characters that make a contraction with the end of
// the prefix, and then weigh unlike the prefix followed by anything else: under '&b < bc' the
// text 'abcd' sorts above every 'ab' + x. So the prefix ends before the first of its
// characters from which a path of the contraction trie runs to the prefix's end and goes on
// beyond it. A contraction that the prefix completes, and that no longer one continues, stays.
// Contractions are at most six code points long, so only the prefix's last six characters
// matter.
#ifndef CHARSET_MULTIBYTE_LIKE_CONTRACTION_CUT_H_
#define CHARSET_MULTIBYTE_LIKE_CONTRACTION_CUT_H_

#include <cstddef>
#include <cstdint>

#include "uca/uca_data.h"

namespace quarn::charset {

// The last characters of a prefix, each with the position where it starts in the pattern.
template <typename Position>
class Prefix_tail {
 public:
  void push(uint64_t code, Position start) {
    if (count_ == kLongest) {
      for (size_t i = 1; i < kLongest; ++i) characters_[i - 1] = characters_[i];
      --count_;
    }
    characters_[count_++] = {code, start};
  }

  // The start of the first character from which the rest of the prefix is a trie path whose
  // last node has children; empty Position{} when there is none.
  [[nodiscard]] Position cut(const QN_UCA_DATA* uca) const {
    for (size_t from = 0; from < count_; ++from) {
      const std::vector<QN_UCA_CONTRACTION>* level = uca->contractions;
      const QN_UCA_CONTRACTION* node = nullptr;
      for (size_t i = from; i < count_ && level != nullptr; ++i) {
        node = qn_uca_contraction_find(*level, characters_[i].code);
        level = node != nullptr ? &node->children : nullptr;
      }
      if (node != nullptr && !node->children.empty()) return characters_[from].start;
    }
    return Position{};
  }

 private:
  static constexpr size_t kLongest = 6;
  struct Character {
    uint64_t code;
    Position start;
  };
  Character characters_[kLongest] = {};
  size_t count_ = 0;
};

}  // namespace quarn::charset

#endif  // CHARSET_MULTIBYTE_LIKE_CONTRACTION_CUT_H_
