// Where the fixed prefix of a LIKE pattern must end so that no contraction of a Unicode
// collation straddles its end.
//
// A text that matches 'ab%' may go on with characters that make a contraction with the end of
// the prefix, and then weigh unlike the prefix followed by anything else: under '&b < bc' the
// text 'abcd' sorts above every 'ab' + x. So the prefix ends before the first of its
// characters from which a path of the contraction trie runs to the prefix's end and goes on
// beyond it. A contraction that the prefix completes, and that no longer one continues, stays.
#ifndef CHARSET_MULTIBYTE_LIKE_CONTRACTION_CUT_H_
#define CHARSET_MULTIBYTE_LIKE_CONTRACTION_CUT_H_

#include <cstddef>
#include <cstdint>
#include <vector>

#include "uca/uca_data.h"

namespace quarn::charset {

// The characters of a prefix, each with the position where it starts in the pattern.
template <typename Position>
class Prefix_tail {
 public:
  void push(uint64_t code, Position start) { characters_.push_back({code, start}); }

  // The start of the first character from which the rest of the prefix is a trie path whose
  // last node has children; empty Position{} when there is none. The prefix cut there may end
  // in such a path again ('dz' of 'dzs' under '&d < dz < dzs < sz', where 'sz' cut off the
  // 's'), so the cut repeats until the prefix ends on no open path.
  [[nodiscard]] Position cut(const QN_UCA_DATA* uca) const {
    size_t end = characters_.size();
    for (size_t from = first_of_tail(end); from < end;) {
      if (opens_contraction(uca, from, end)) {
        end = from;
        from = first_of_tail(end);
      } else {
        ++from;
      }
    }
    return end < characters_.size() ? characters_[end].start : Position{};
  }

 private:
  // Whether characters [from, end) are a trie path whose last node has children.
  [[nodiscard]] bool opens_contraction(const QN_UCA_DATA* uca, size_t from, size_t end) const {
    const std::vector<QN_UCA_CONTRACTION>* level = uca->contractions;
    const QN_UCA_CONTRACTION* node = nullptr;
    for (size_t i = from; i < end && level != nullptr; ++i) {
      node = qn_uca_contraction_find(*level, characters_[i].code);
      level = node != nullptr ? &node->children : nullptr;
    }
    return node != nullptr && !node->children.empty();
  }

  // Contractions are at most six code points long.
  static size_t first_of_tail(size_t end) { return end > kLongest ? end - kLongest : 0; }

  static constexpr size_t kLongest = 6;
  struct Character {
    uint64_t code;
    Position start;
  };
  std::vector<Character> characters_;
};

}  // namespace quarn::charset

#endif  // CHARSET_MULTIBYTE_LIKE_CONTRACTION_CUT_H_
