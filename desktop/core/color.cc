/*
 * Turns hexadecimal text into colour components from 0 to 1, and such components back into a style
 * sheet colour.
 */
#include "desktop/core/color.h"

#include <cmath>
#include <limits>

namespace craftdeck {

namespace {

bool is_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

Rgb color_from_hex(std::string_view text) {
  while (!text.empty() && is_space(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_space(text.back())) text.remove_suffix(1);
  if (text.starts_with('#')) text.remove_prefix(1);
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X') &&
      hex_digit(text[2]) >= 0) {
    text.remove_prefix(2);
  }
  std::uint64_t value = 0;
  for (char c : text) {
    const int digit = hex_digit(c);
    if (digit < 0) break;
    // Another shift would lose the top bits. Once at the maximum the value stays there, so a 1
    // followed by sixteen zeros gives white, not black.
    if (value > (std::numeric_limits<std::uint64_t>::max() >> 4)) {
      value = std::numeric_limits<std::uint64_t>::max();
      continue;  // saturated; keep consuming digits
    }
    value = (value << 4) | static_cast<std::uint64_t>(digit);
  }
  // For "1e1e1e" each component is 0x1e = 30, stored as 30 / 255.
  return Rgb{static_cast<double>((value >> 16) & 0xff) / 255.0,
             static_cast<double>((value >> 8) & 0xff) / 255.0,
             static_cast<double>(value & 0xff) / 255.0, 1.0};
}

// Rounding undoes the division by 255 exactly where truncation could give 29 for 30. Alpha is left
// out.
std::string css_color(const Rgb& color) {
  auto component = [](double v) { return std::to_string(static_cast<int>(std::lround(v * 255))); };
  return "rgb(" + component(color.red) + "," + component(color.green) + "," +
         component(color.blue) + ")";
}

}  // namespace craftdeck
