/*
 * Builds the command text that starts the backend, and makes and checks the UUID tokens that go
 * into it. backend_command_text passes only the program path through shell_quote. The token is
 * inserted bare inside a single-quoted argument, so it must have the form that is_uuid_text
 * accepts and random_uuid_text produces.
 */
#include "desktop/core/shell_command.h"

#include <sys/random.h>

#include <array>
#include <cctype>
#include <cstdio>
#include <stdexcept>

namespace craftdeck {

std::string shell_quote(std::string_view text) {
  std::string quoted = "'";
  for (char c : text) {
    if (c == '\'') {
      // Closes the quotes, adds an escaped ' and opens them again: it's becomes 'it'\''s'.
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  quoted += '\'';
  return quoted;
}

std::string backend_command_text(std::string_view program_path, std::uint16_t port,
                                 std::string_view token) {
  return "exec " + shell_quote(program_path) +
         " --py -e 'gui.start.web_server(port=" + std::to_string(port) +
         ", secure={\"tempCerts\": True}, single_instance_token=\"" + std::string(token) + "\")'";
}

bool is_uuid_text(std::string_view text) {
  if (text.size() != 36) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const bool dash_position = i == 8 || i == 13 || i == 18 || i == 23;
    if (dash_position ? text[i] != '-' : !std::isxdigit(static_cast<unsigned char>(text[i]))) {
      return false;
    }
  }
  return true;
}

std::string random_uuid_text() {
  std::array<unsigned char, 16> bytes{};
  std::size_t filled = 0;
  while (filled < bytes.size()) {
    // getrandom may return fewer bytes than asked for, so the loop goes on from filled.
    const ssize_t n = getrandom(bytes.data() + filled, bytes.size() - filled, 0);
    if (n < 0) throw std::runtime_error("no random bytes for the single-instance token");
    filled += static_cast<std::size_t>(n);
  }
  // Keeps the low four bits and sets the high four to 4: 0xAB becomes 0x4B.
  bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0f) | 0x40);  // version 4
  bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3f) | 0x80);  // RFC 4122 variant
  // Room for 32 digits, 4 dashes and the ending null.
  char text[37];
  std::snprintf(text, sizeof text,
                "%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X", bytes[0],
                bytes[1], bytes[2], bytes[3], bytes[4], bytes[5], bytes[6], bytes[7], bytes[8],
                bytes[9], bytes[10], bytes[11], bytes[12], bytes[13], bytes[14], bytes[15]);
  return text;
}

}  // namespace craftdeck
