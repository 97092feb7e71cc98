// Colours from hexadecimal text such as "#1e1e1e".
#ifndef DESKTOP_CORE_COLOR_H_
#define DESKTOP_CORE_COLOR_H_

#include <cstdint>
#include <string>
#include <string_view>

namespace craftdeck {

struct Rgb {
  double red = 0;
  double green = 0;
  double blue = 0;
  double alpha = 1;
};

// Surrounding white space is removed, one leading "#" skipped, then hexadecimal digits read
// (an optional 0x/0X first) up to the first other character; a value beyond 64 bits counts
// as the largest one. Red, green and blue are bits 16-23, 8-15 and 0-7. No digits: black.
// There is no three-digit form: "#fff" is 0x000fff.
[[nodiscard]] Rgb color_from_hex(std::string_view text);

// "rgb(r,g,b)" with components 0-255, for style sheets.
[[nodiscard]] std::string css_color(const Rgb& color);

}  // namespace craftdeck

#endif  // DESKTOP_CORE_COLOR_H_
