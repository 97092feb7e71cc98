// Log levels and the text form of one log line.
#ifndef DESKTOP_CORE_LOG_EVENT_H_
#define DESKTOP_CORE_LOG_EVENT_H_

#include <ctime>
#include <string>
#include <string_view>

namespace craftdeck {

// Every level is written; nothing is filtered.
enum class LogEvent { info = 0, warning = 1, error = 2, debug = 3 };

// "INFO", "WARNING", "ERROR" or "DEBUG".
[[nodiscard]] std::string_view level_text(LogEvent level);

// "[HH:mm:ss] => LEVEL: message\n"; the message is kept as given, line ends included.
[[nodiscard]] std::string format_log_line(LogEvent level, std::string_view message,
                                          const std::tm& local_time);

}  // namespace craftdeck

#endif  // DESKTOP_CORE_LOG_EVENT_H_
