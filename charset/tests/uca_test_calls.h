// Short calls of a collation record's slots over texts held in strings, for the Unicode
// collation tests.
#ifndef CHARSET_TESTS_UCA_TEST_CALLS_H_
#define CHARSET_TESTS_UCA_TEST_CALLS_H_

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "qn_charset_info.h"
#include "tests/utf8_test_texts.h"

namespace charset_test {

// The sign of compare.
inline int compare(const CHARSET_INFO& cs, const std::string& a, const std::string& b,
                   bool prefix = false) {
  return unicode::sign_of(cs.collation_ops->compare(&cs, unicode::bytes_of(a), a.size(),
                                                    unicode::bytes_of(b), b.size(), prefix));
}

// The sign of compare_pad.
inline int compare_pad(const CHARSET_INFO& cs, const std::string& a, const std::string& b) {
  return unicode::sign_of(cs.collation_ops->compare_pad(&cs, unicode::bytes_of(a), a.size(),
                                                        unicode::bytes_of(b), b.size()));
}

// The key written into size bytes (0xEE before), cut to its length.
inline std::vector<uint8_t> key(const CHARSET_INFO& cs, const std::string& text, size_t size,
                                unsigned nchars, unsigned flags) {
  std::vector<uint8_t> out(size, 0xEE);
  out.resize(cs.collation_ops->make_sort_key(&cs, out.data(), size, nchars,
                                             unicode::bytes_of(text), text.size(), flags));
  return out;
}

inline std::vector<uint8_t> key(const CHARSET_INFO& cs, const std::string& text) {
  return key(cs, text, 64, 0, 0);
}

// Both accumulators after hashing from 1 and 4.
inline std::pair<uint64_t, uint64_t> hash(const CHARSET_INFO& cs, const std::string& text) {
  uint64_t nr1 = 1;
  uint64_t nr2 = 4;
  cs.collation_ops->hash(&cs, unicode::bytes_of(text), text.size(), &nr1, &nr2);
  return {nr1, nr2};
}

}  // namespace charset_test

#endif  // CHARSET_TESTS_UCA_TEST_CALLS_H_
