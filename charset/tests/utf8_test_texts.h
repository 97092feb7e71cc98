// Short calls of the Unicode records' slots over texts held in strings (in a namespace of their
// own: other test headers have helpers of the same names that answer otherwise).
#ifndef CHARSET_TESTS_UTF8_TEST_TEXTS_H_
#define CHARSET_TESTS_UTF8_TEST_TEXTS_H_

#include <cstdint>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "qn_charset_info.h"

namespace charset_test::unicode {

inline const uint8_t* bytes_of(std::string_view text) {
  return reinterpret_cast<const uint8_t*>(text.data());
}

struct Decoded {
  int result;
  uint64_t code;
  bool operator==(const Decoded&) const = default;
};

inline Decoded decode(const CHARSET_INFO& cs, std::string_view text) {
  uint64_t code = 0xDEAD;
  const int result =
      cs.charset_ops->decode_char(&cs, &code, bytes_of(text), bytes_of(text) + text.size());
  return {result, result > 0 ? code : 0};
}

// The bytes written for a code point into room bytes, or the result when it is not positive.
struct Encoded {
  int result;
  std::string bytes;
  bool operator==(const Encoded&) const = default;
};

inline Encoded encode(const CHARSET_INFO& cs, uint64_t code, size_t room = 8) {
  std::string out(room, '\0');
  auto* p = reinterpret_cast<uint8_t*>(out.data());
  const int result = cs.charset_ops->encode_char(&cs, code, p, p + room);
  return {result, result > 0 ? out.substr(0, static_cast<size_t>(result)) : std::string()};
}

// The text in the record's encoding; a code point that does not encode fails the test.
inline std::string encoded(const CHARSET_INFO& cs, std::u32string_view text) {
  std::string out;
  for (const char32_t c : text) {
    const Encoded e = encode(cs, c);
    EXPECT_GT(e.result, 0) << cs.name << " " << std::hex << static_cast<uint32_t>(c);
    out += e.bytes;
  }
  return out;
}

struct Well_formed {
  size_t length;
  int error;
  bool operator==(const Well_formed&) const = default;
};

inline Well_formed well_formed(const CHARSET_INFO& cs, const std::string& text, size_t n) {
  int error = -1;
  const size_t length =
      cs.charset_ops->well_formed_length(&cs, text.data(), text.data() + text.size(), n, &error);
  return {length, error};
}

inline int sign_of(int value) { return (value > 0) - (value < 0); }

inline int compare(const CHARSET_INFO& cs, std::string_view a, std::string_view b,
                   bool prefix = false) {
  return cs.collation_ops->compare(&cs, bytes_of(a), a.size(), bytes_of(b), b.size(), prefix);
}

inline int compare_pad(const CHARSET_INFO& cs, std::string_view a, std::string_view b) {
  return cs.collation_ops->compare_pad(&cs, bytes_of(a), a.size(), bytes_of(b), b.size());
}

inline std::string key(const CHARSET_INFO& cs, std::string_view text, size_t room, unsigned weights,
                       unsigned flags = 0) {
  std::string out(room, '\x7F');
  out.resize(cs.collation_ops->make_sort_key(&cs, reinterpret_cast<uint8_t*>(out.data()), room,
                                             weights, bytes_of(text), text.size(), flags));
  return out;
}

inline int wildcmp(const CHARSET_INFO& cs, std::string_view text, std::string_view pattern) {
  return cs.collation_ops->wildcmp(&cs, text.data(), text.data() + text.size(), pattern.data(),
                                   pattern.data() + pattern.size(), '\\', '_', '%');
}

}  // namespace charset_test::unicode

#endif  // CHARSET_TESTS_UTF8_TEST_TEXTS_H_
