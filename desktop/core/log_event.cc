/*
 * Turns a level, a message and a broken-down time into one finished log line; the caller supplies
 * the time, so the result depends on the arguments alone.
 */
#include "desktop/core/log_event.h"

#include <cstdio>

namespace craftdeck {

std::string_view level_text(LogEvent level) {
  switch (level) {
    case LogEvent::info:
      return "INFO";
    case LogEvent::warning:
      return "WARNING";
    case LogEvent::error:
      return "ERROR";
    case LogEvent::debug:
      return "DEBUG";
  }
  // Reached only by a value outside the enumerators.
  return "INFO";
}

std::string format_log_line(LogEvent level, std::string_view message, const std::tm& local_time) {
  char time_text[16];
  // The remainders keep each number short enough for the buffer, whatever the fields hold.
  std::snprintf(time_text, sizeof time_text, "%02d:%02d:%02d", local_time.tm_hour % 100,
                local_time.tm_min % 100, local_time.tm_sec % 100);
  std::string line;
  line.reserve(message.size() + 32);
  line.append("[").append(time_text).append("] => ");
  line.append(level_text(level)).append(": ").append(message).append("\n");
  return line;
}

}  // namespace craftdeck
