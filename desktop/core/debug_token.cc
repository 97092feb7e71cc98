/*
 * Reads the debug token from the user defaults, treating a malformed one like a missing one, and
 * words the error that tells the user which setting to fill.
 */
#include "desktop/core/debug_token.h"

#include "desktop/core/shell_command.h"

namespace craftdeck {

std::optional<std::string> debug_token(const User_defaults& defaults) {
  std::optional<std::string> token = defaults.string_value(kDebugTokenKey);
  if (!token || !is_uuid_text(*token)) return std::nullopt;
  return token;
}

std::string debug_token_error(std::string_view defaults_path) {
  return "Debug mode needs a UUID in the \"" + std::string(kDebugTokenKey) + "\" setting of " +
         std::string(defaults_path) + ".";
}

}  // namespace craftdeck
