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
#include "unicode/utf8_ops.h"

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

// The UTF-8 text in the charset of cs; a byte that is no UTF-8 ends the text with one lone
// byte (a cut character in every wide charset).
inline std::string recode(const CHARSET_INFO& cs, const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size();) {
    uint64_t code = 0;
    const int used = qn_decode_char_utf8mb4(nullptr, &code, unicode::bytes_of(text) + i,
                                            unicode::bytes_of(text) + text.size());
    if (used <= 0) return out + "\xFF";
    uint8_t unit[8];
    const int written = cs.charset_ops->encode_char(&cs, code, unit, unit + sizeof unit);
    out.append(reinterpret_cast<const char*>(unit), written > 0 ? static_cast<size_t>(written) : 0);
    i += static_cast<size_t>(used);
  }
  return out;
}

}  // namespace charset_test

#endif  // CHARSET_TESTS_UCA_TEST_CALLS_H_
