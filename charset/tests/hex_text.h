// Texts shown as hex bytes in the messages of the collation checks.
#ifndef CHARSET_TESTS_HEX_TEXT_H_
#define CHARSET_TESTS_HEX_TEXT_H_

#include <string>

namespace charset_test {

// "61 FF " for a, 0xFF; "(empty)" for an empty text.
inline std::string hex(const std::string& text) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : text) {
    out += kDigits[c >> 4];
    out += kDigits[c & 15];
    out += ' ';
  }
  return out.empty() ? "(empty) " : out;
}

}  // namespace charset_test

#endif  // CHARSET_TESTS_HEX_TEXT_H_
