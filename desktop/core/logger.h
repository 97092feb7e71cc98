// The program's log: one line a message, appended by one serial writer thread so that any
// thread may log without touching the file itself.
//
// Thread safety: Logger's operations and Log_writer's public members may be called from any
// thread.
#ifndef DESKTOP_CORE_LOGGER_H_
#define DESKTOP_CORE_LOGGER_H_

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <stop_token>
#include <string>
#include <string_view>
#include <thread>

#include "desktop/core/log_event.h"

namespace craftdeck {

// A serial queue of lines, each appended to its file on the writer thread in queue order.
// A failure to create the directory or to write loses that line silently.
class Log_writer {
 public:
  Log_writer();
  ~Log_writer();  // writes what is still queued, then joins
  Log_writer(const Log_writer&) = delete;
  Log_writer& operator=(const Log_writer&) = delete;

  // Queues `line` for appending to `file_path`; returns at once.
  void append(std::string file_path, std::string line);
  // Waits until every line queued before the call has been written (or lost).
  void flush();

 private:
  struct Entry {
    std::string file_path;
    std::string line;
  };
  void run(std::stop_token stop);

  std::mutex mutex_;
  std::condition_variable_any changed_;
  std::deque<Entry> queue_;    // guarded by mutex_
  std::uint64_t queued_ = 0;   // guarded by mutex_
  std::uint64_t written_ = 0;  // guarded by mutex_
  std::jthread thread_;        // last: starts after the members it uses
};

class Logger {
 public:
  Logger() = delete;
  // Formats the line with the current local time of day and queues it.
  static void write(LogEvent level, std::string_view message);
  // Waits until everything written so far is in the file. Every exit path calls it.
  static void flush();
  // "<home>/.quarnsh-cd/quarnsh-cd.log".
  [[nodiscard]] static std::string getLogPath();
};

// Appends one line to the file, creating its directory and the file when missing.
void append_log_line(const std::string& file_path, std::string_view line);

}  // namespace craftdeck

#endif  // DESKTOP_CORE_LOGGER_H_
