/*
 * Turns printf-style calls into records and delivers them to live captures and, subject to a
 * threshold, to standard error. The wrappers at the end pack their arguments into a va_list and
 * call log_message, which formats first and then hands the record out under one shared mutex.
 * Captures enrol in that shared state when constructed and leave it when destroyed, guarding their
 * own records with a second mutex.
 */
#include "router/harness/logging.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>

namespace quarn_harness {

namespace {

struct LogState {
  std::mutex mutex;  // serialises output and guards `captures`
  std::vector<LogCapture*> captures;
  // Atomic because it is read and set without holding `mutex`.
  std::atomic<int> stderr_level{static_cast<int>(LogLevel::kInfo)};
};

LogState& state() {
  static LogState instance;
  return instance;
}

const char* level_name(LogLevel level) {
  switch (level) {
    case LogLevel::kFatal:
      return "FATAL";
    case LogLevel::kError:
      return "ERROR";
    case LogLevel::kWarning:
      return "WARNING";
    case LogLevel::kInfo:
      return "INFO";
    case LogLevel::kNote:
      return "NOTE";
    case LogLevel::kDebug:
      return "DEBUG";
  }
  return "LOG";
}

// Formats in two passes: the first only measures, the second writes. "%d ms" with 25 measures 5,
// so 6 bytes are allocated for the terminating NUL and the text is then cut back to 5. An empty
// result and a formatting error both give an empty string.
std::string format_message(const char* format, va_list args) {
  if (format == nullptr) return {};
  va_list measure;
  // Measuring consumes a va_list, so it works on a copy and leaves `args` intact for the second
  // pass.
  va_copy(measure, args);
  const int length = std::vsnprintf(nullptr, 0, format, measure);
  va_end(measure);
  if (length <= 0) return {};
  std::string text(static_cast<size_t>(length) + 1, '\0');
  std::vsnprintf(text.data(), text.size(), format, args);
  text.resize(static_cast<size_t>(length));
  return text;
}

}  // namespace

void log_message(LogLevel level, const char* domain, const char* format, va_list args) {
  LogRecord record{level, domain == nullptr ? "" : domain, format_message(format, args)};
  auto& log = state();
  const bool to_stderr = static_cast<int>(level) <= log.stderr_level.load();
  std::lock_guard lock(log.mutex);
  // Captures come before the threshold test, so they also get lines that standard error drops.
  // Locks are taken in the order log mutex, then capture mutex; logging from inside add() would
  // deadlock on the first.
  for (LogCapture* capture : log.captures) capture->add(record);
  if (!to_stderr) return;
  const auto now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  std::tm parts{};
  localtime_r(&now, &parts);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &parts);
  std::fprintf(stderr, "%s %s %s %s\n", stamp, record.domain.c_str(), level_name(level),
               record.message.c_str());
  std::fflush(stderr);
}

void set_stderr_log_level(LogLevel level) { state().stderr_level = static_cast<int>(level); }

// The match is exact and case-sensitive; on false, *level is left untouched.
bool parse_log_level(const std::string& text, LogLevel* level) {
  static constexpr std::pair<const char*, LogLevel> kNames[] = {
      {"fatal", LogLevel::kFatal}, {"error", LogLevel::kError}, {"warning", LogLevel::kWarning},
      {"info", LogLevel::kInfo},   {"note", LogLevel::kNote},   {"debug", LogLevel::kDebug},
  };
  for (const auto& [name, value] : kNames) {
    if (text == name) {
      *level = value;
      return true;
    }
  }
  return false;
}

LogCapture::LogCapture() {
  auto& log = state();
  std::lock_guard lock(log.mutex);
  log.captures.push_back(this);
}

// Taking the log mutex waits out a delivery in progress, so no log_message call still uses this
// pointer once it is erased.
LogCapture::~LogCapture() {
  auto& log = state();
  std::lock_guard lock(log.mutex);
  std::erase(log.captures, this);
}

std::vector<LogRecord> LogCapture::records() const {
  std::lock_guard lock(mutex_);
  return records_;
}

void LogCapture::add(const LogRecord& record) {
  std::lock_guard lock(mutex_);
  records_.push_back(record);
  added_.notify_all();
}

bool LogCapture::wait_for(std::string_view domain, std::string_view text,
                          std::chrono::milliseconds limit) const {
  std::unique_lock lock(mutex_);
  // The predicate runs before the first wait, so a line recorded earlier counts at once. The
  // domain must match exactly, the text may be any substring. Waiting releases mutex_, which lets
  // add() proceed.
  return added_.wait_for(lock, limit, [&] {
    return std::any_of(records_.begin(), records_.end(), [&](const LogRecord& record) {
      return record.domain == domain && record.message.find(text) != std::string::npos;
    });
  });
}

namespace logging {

#define QUARN_HARNESS_LOG_WRAPPER(function, level)             \
  void function(const char* domain, const char* format, ...) { \
    va_list args;                                              \
    va_start(args, format);                                    \
    log_message(level, domain, format, args);                  \
    va_end(args);                                              \
  }

QUARN_HARNESS_LOG_WRAPPER(log_error, LogLevel::kError)
QUARN_HARNESS_LOG_WRAPPER(log_warning, LogLevel::kWarning)
QUARN_HARNESS_LOG_WRAPPER(log_info, LogLevel::kInfo)
QUARN_HARNESS_LOG_WRAPPER(log_debug, LogLevel::kDebug)

#undef QUARN_HARNESS_LOG_WRAPPER

}  // namespace logging

}  // namespace quarn_harness
