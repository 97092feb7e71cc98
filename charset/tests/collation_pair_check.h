// Properties that every collation keeps over pairs of texts, for the tests of each collation:
//   - texts that compare_pad finds equal hash equal (the check counts such pairs, so that a
//     test can make sure its pairs reached the case at all);
//   - the sign of compare_pad is the sign of a bytewise comparison of the texts' sort keys,
//     made for as many weights as the longer text has bytes, without the pad flag, into a
//     buffer one byte longer than sort_key_length asks for that many characters (at
//     max_char_bytes each); a key that fills the buffer may have been cut, and such pairs are
//     not compared;
//   - with Like_bounds::checked, the LIKE-bounds property of tests/like_bounds_check.h over
//     both texts of every pair.
// A pair that breaks a property is reported as a test failure naming the collation and both
// texts in hex.
#ifndef CHARSET_TESTS_COLLATION_PAIR_CHECK_H_
#define CHARSET_TESTS_COLLATION_PAIR_CHECK_H_

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "qn_charset_info.h"

namespace charset_test {

struct Text_pair {
  std::string a;
  std::string b;
};

struct Pair_counts {
  size_t equal = 0;          // pairs that compare_pad found equal
  size_t keys_compared = 0;  // pairs whose sort keys were compared
};

enum class Sort_keys { unpadded, padded };
enum class Like_bounds { unchecked, checked };

Pair_counts check_collation_pairs(const CHARSET_INFO& cs, std::span<const Text_pair> pairs,
                                  Sort_keys keys = Sort_keys::unpadded,
                                  Like_bounds like = Like_bounds::unchecked);

// count pairs of texts of 0 to max_symbols symbols each, drawn from the alphabet (a symbol
// may be several bytes), the same for the same seed.
std::vector<Text_pair> random_pairs(std::span<const std::string> alphabet, size_t count,
                                    size_t max_symbols, uint32_t seed);

}  // namespace charset_test

#endif  // CHARSET_TESTS_COLLATION_PAIR_CHECK_H_
