// The login-shell command that starts the backend's web server.
#ifndef DESKTOP_CORE_SHELL_COMMAND_H_
#define DESKTOP_CORE_SHELL_COMMAND_H_

#include <cstdint>
#include <string>
#include <string_view>

namespace craftdeck {

// `text` in single quotes, each ' written as '\'' so that the shell takes it literally.
[[nodiscard]] std::string shell_quote(std::string_view text);

// "exec <quoted program> --py -e 'gui.start.web_server(port=N, secure={"tempCerts": True},
// single_instance_token="TOKEN")'". "exec" lets a termination signal reach the backend
// itself rather than the shell. `token` must be a UUID text (it is not quoted).
[[nodiscard]] std::string backend_command_text(std::string_view program_path, std::uint16_t port,
                                               std::string_view token);

// True for 36 characters of hexadecimal digits in groups 8-4-4-4-12 separated by "-".
[[nodiscard]] bool is_uuid_text(std::string_view text);

// A new random (version 4) UUID in upper case.
[[nodiscard]] std::string random_uuid_text();

}  // namespace craftdeck

#endif  // DESKTOP_CORE_SHELL_COMMAND_H_
