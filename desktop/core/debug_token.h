// The single-instance token of debug mode, taken from the "debugToken" setting.
#ifndef DESKTOP_CORE_DEBUG_TOKEN_H_
#define DESKTOP_CORE_DEBUG_TOKEN_H_

#include <optional>
#include <string>
#include <string_view>

#include "desktop/core/user_defaults.h"

namespace craftdeck {

// The setting when it is a UUID text; nothing when it is missing or anything else, since
// the token goes unquoted into the page address.
[[nodiscard]] std::optional<std::string> debug_token(const User_defaults& defaults);

// The fatal alert's text for a missing or unusable setting in the file `defaults_path`.
[[nodiscard]] std::string debug_token_error(std::string_view defaults_path);

}  // namespace craftdeck

#endif  // DESKTOP_CORE_DEBUG_TOKEN_H_
