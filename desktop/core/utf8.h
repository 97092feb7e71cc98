// Strict UTF-8 validation (no overlong forms, surrogates or code points past U+10FFFF).
#ifndef DESKTOP_CORE_UTF8_H_
#define DESKTOP_CORE_UTF8_H_

#include <string_view>

namespace craftdeck {

[[nodiscard]] bool is_valid_utf8(std::string_view bytes);

}  // namespace craftdeck

#endif  // DESKTOP_CORE_UTF8_H_
