// The program's "--key value" and "--key=value" arguments.
#ifndef DESKTOP_CORE_COMMAND_LINE_H_
#define DESKTOP_CORE_COMMAND_LINE_H_

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace craftdeck {

struct Command_line {
  std::map<std::string, std::string> commandLineArguments;
  bool isMigrationAssistant = false;
  // Set when a "--key" had no value; the other members are then incomplete.
  std::optional<std::string> key_without_value;
};

// `arguments` are the process arguments with the program path first (it is skipped).
[[nodiscard]] Command_line parse_command_line_arguments(const std::vector<std::string>& arguments);

// Parses like parse_command_line_arguments. A "--key" without a value is logged
// ("Error: --key argument requires a value") and ends the process with status 255 once the
// log is flushed; nothing else runs.
[[nodiscard]] Command_line handleCommandLineArguments(const std::vector<std::string>& arguments);

}  // namespace craftdeck

#endif  // DESKTOP_CORE_COMMAND_LINE_H_
