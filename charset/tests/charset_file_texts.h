// Pieces of charset definition files for tests.
#ifndef CHARSET_TESTS_CHARSET_FILE_TEXTS_H_
#define CHARSET_TESTS_CHARSET_FILE_TEXTS_H_

#include <cstdint>
#include <cstdio>
#include <string>

#include "catalogue/ascii_byte_tables.h"

namespace charset_test {

// Hexadecimal numbers of a map, as the files write them.
template <typename Entry>
std::string hex_map(const Entry* values, std::size_t count, int digits) {
  std::string text;
  for (std::size_t i = 0; i < count; ++i) {
    char number[8];
    std::snprintf(number, sizeof number, "%0*X%c", digits, unsigned{values[i]},
                  i % 16 == 15 ? '\n' : ' ');
    text += number;
  }
  return text;
}

// A charset element of an 8-bit set with ASCII classes and case, a Latin-1 unicode map and
// the given collation elements.
inline std::string eight_bit_charset(const std::string& name, const std::string& collations) {
  uint16_t unicode[256];
  for (unsigned i = 0; i < 256; ++i) unicode[i] = static_cast<uint16_t>(i);
  return "<charset name=\"" + name + "\">\n" + "<ctype><map>" +
         hex_map(qn_ctype_ascii_classes, 257, 2) + "</map></ctype>\n" + "<lower><map>" +
         hex_map(qn_to_lower_ascii, 256, 2) + "</map></lower>\n" + "<upper><map>" +
         hex_map(qn_to_upper_ascii, 256, 2) + "</map></upper>\n" + "<unicode><map>" +
         hex_map(unicode, 256, 4) + "</map></unicode>\n" + collations + "</charset>\n";
}

}  // namespace charset_test

#endif  // CHARSET_TESTS_CHARSET_FILE_TEXTS_H_
