#include "desktop/core/command_line.h"

#include <unistd.h>

#include <string_view>

#include "desktop/core/logger.h"

namespace craftdeck {

namespace {

bool starts_with_dashes(std::string_view text) { return text.starts_with("--"); }

}  // namespace

Command_line parse_command_line_arguments(const std::vector<std::string>& arguments) {
  Command_line result;
  for (std::size_t i = 1; i < arguments.size(); ++i) {
    const std::string_view argument = arguments[i];
    if (!starts_with_dashes(argument)) continue;  // also a value examined a second time
    const std::string_view body = argument.substr(2);
    const std::size_t equals = body.find('=');
    if (equals != std::string_view::npos) {
      // Everything after the first "=" is the value, further "=" included.
      result.commandLineArguments[std::string(body.substr(0, equals))] =
          std::string(body.substr(equals + 1));
      continue;
    }
    if (i + 1 >= arguments.size() || starts_with_dashes(arguments[i + 1])) {
      result.key_without_value = std::string(body);
      return result;
    }
    result.commandLineArguments[std::string(body)] = arguments[i + 1];
  }
  result.isMigrationAssistant = result.commandLineArguments.contains("migrate");
  return result;
}

Command_line handleCommandLineArguments(const std::vector<std::string>& arguments) {
  Command_line result = parse_command_line_arguments(arguments);
  if (result.key_without_value) {
    Logger::write(LogEvent::error,
                  "Error: --" + *result.key_without_value + " argument requires a value");
    Logger::flush();
    // No quit sequence: nothing has been set up that needs storing or stopping.
    ::_exit(255);
  }
  return result;
}

}  // namespace craftdeck
