// The fixture of the language-specific collation tests (a registry of the test's own, started
// for each test) and short calls of a record's slots over texts held in strings.
#ifndef CHARSET_TESTS_LANGUAGE_COLLATIONS_H_
#define CHARSET_TESTS_LANGUAGE_COLLATIONS_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "tests/single_byte_records.h"

// The same registry per test as the single-byte charset tests.
class charset_language : public charset_8bit {};

namespace charset_test {

inline const uint8_t* u8(std::string_view text) {
  return reinterpret_cast<const uint8_t*>(text.data());
}

inline int sign(int value) { return (value > 0) - (value < 0); }

inline int compare(const CHARSET_INFO& cs, std::string_view a, std::string_view b,
                   bool b_is_prefix = false) {
  return sign(cs.collation_ops->compare(&cs, u8(a), a.size(), u8(b), b.size(), b_is_prefix));
}

inline int compare_pad(const CHARSET_INFO& cs, std::string_view a, std::string_view b) {
  return sign(cs.collation_ops->compare_pad(&cs, u8(a), a.size(), u8(b), b.size()));
}

inline std::string sort_key(const CHARSET_INFO& cs, std::string_view text, size_t room,
                            unsigned nchars, unsigned flags = 0) {
  std::string key(room, '\x7F');
  key.resize(cs.collation_ops->make_sort_key(&cs, reinterpret_cast<uint8_t*>(key.data()), room,
                                             nchars, u8(text), text.size(), flags));
  return key;
}

inline std::pair<uint64_t, uint64_t> hash(const CHARSET_INFO& cs, std::string_view text) {
  uint64_t nr1 = 1;
  uint64_t nr2 = 4;
  cs.collation_ops->hash(&cs, u8(text), text.size(), &nr1, &nr2);
  return {nr1, nr2};
}

inline int wildcmp(const CHARSET_INFO& cs, std::string_view text, std::string_view pattern) {
  return cs.collation_ops->wildcmp(&cs, text.data(), text.data() + text.size(), pattern.data(),
                                   pattern.data() + pattern.size(), '\\', '_', '%');
}

// Each text sorts before the next, under compare and compare_pad alike.
inline void expect_ascending(const CHARSET_INFO& cs, const std::vector<std::string>& texts) {
  for (size_t i = 0; i + 1 < texts.size(); ++i) {
    SCOPED_TRACE(testing::Message() << cs.name << ": text " << i);
    EXPECT_EQ(compare(cs, texts[i], texts[i + 1]), -1);
    EXPECT_EQ(compare_pad(cs, texts[i], texts[i + 1]), -1);
    EXPECT_EQ(compare_pad(cs, texts[i + 1], texts[i]), 1);
  }
}

// The text in the record's charset; a code point that it cannot encode fails the test.
inline std::string encoded(const CHARSET_INFO& cs, std::u32string_view text) {
  std::string out;
  for (const char32_t code : text) {
    uint8_t byte = 0;
    const int written = cs.charset_ops->encode_char(&cs, code, &byte, &byte + 1);
    EXPECT_EQ(written, 1) << "U+" << std::hex << static_cast<uint32_t>(code) << " in " << cs.name;
    out += static_cast<char>(byte);
  }
  return out;
}

}  // namespace charset_test

#endif  // CHARSET_TESTS_LANGUAGE_COLLATIONS_H_
