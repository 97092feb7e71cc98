// Logging by domain and level. Lines go to standard error when their level is at or
// below the threshold, and to every installed capture (tests read those). Thread-safe:
// lines from different threads never interleave.

#ifndef ROUTER_HARNESS_LOGGING_H_
#define ROUTER_HARNESS_LOGGING_H_

#include <chrono>
#include <condition_variable>
#include <cstdarg>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "router/harness/export.h"

namespace quarn_harness {

enum class LogLevel : int {
  kFatal = 1,
  kError = 2,
  kWarning = 3,
  kInfo = 4,
  kNote = 5,
  kDebug = 6,
};

struct LogRecord {
  LogLevel level;
  std::string domain;
  std::string message;
};

// Formats one line and hands it on. A null domain or format is treated as empty.
QUARN_HARNESS_EXPORT void log_message(LogLevel level, const char* domain, const char* format,
                                      va_list args) __attribute__((format(printf, 3, 0)));

// Lines above this level do not reach standard error (default kInfo).
QUARN_HARNESS_EXPORT void set_stderr_log_level(LogLevel level);
// "fatal", "error", "warning", "info", "note" or "debug"; false for any other text.
QUARN_HARNESS_EXPORT bool parse_log_level(const std::string& text, LogLevel* level);

// Records every line logged while it lives (whatever the threshold).
class QUARN_HARNESS_EXPORT LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  [[nodiscard]] std::vector<LogRecord> records() const;
  void add(const LogRecord& record);

  // Waits until a line of `domain` holding `text` was recorded; answers false when the
  // time ran out first.
  bool wait_for(std::string_view domain, std::string_view text,
                std::chrono::milliseconds limit = std::chrono::seconds(30)) const;

 private:
  mutable std::mutex mutex_;
  mutable std::condition_variable added_;
  std::vector<LogRecord> records_;
};

namespace logging {

QUARN_HARNESS_EXPORT void log_error(const char* domain, const char* format, ...)
    __attribute__((format(printf, 2, 3)));
QUARN_HARNESS_EXPORT void log_warning(const char* domain, const char* format, ...)
    __attribute__((format(printf, 2, 3)));
QUARN_HARNESS_EXPORT void log_info(const char* domain, const char* format, ...)
    __attribute__((format(printf, 2, 3)));
QUARN_HARNESS_EXPORT void log_debug(const char* domain, const char* format, ...)
    __attribute__((format(printf, 2, 3)));

}  // namespace logging

}  // namespace quarn_harness

#endif  // ROUTER_HARNESS_LOGGING_H_
