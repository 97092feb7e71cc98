#include "desktop/core/logger.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <filesystem>
#include <system_error>

#include "desktop/core/user_paths.h"

namespace craftdeck {

void append_log_line(const std::string& file_path, std::string_view line) {
  const std::filesystem::path path(file_path);
  std::error_code ignored;
  if (path.has_parent_path() && !std::filesystem::exists(path.parent_path(), ignored)) {
    std::filesystem::create_directories(path.parent_path(), ignored);
  }
  // O_APPEND creates the file and appends in one step, so a file created meanwhile by a
  // second instance is never replaced.
  const int fd = ::open(file_path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return;
  std::size_t done = 0;
  while (done < line.size()) {
    const ssize_t n = ::write(fd, line.data() + done, line.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  ::close(fd);
}

namespace {
// The queue's label. A thread name holds at most 15 bytes, so the thread carries its last
// part.
constexpr std::string_view kLogQueueLabel = "QuarnShellCraftdeck.LoggerQueue";
}  // namespace

Log_writer::Log_writer() : thread_([this](std::stop_token stop) { run(stop); }) {
  const std::string name(kLogQueueLabel.substr(kLogQueueLabel.rfind('.') + 1));
  pthread_setname_np(thread_.native_handle(), name.c_str());
}

Log_writer::~Log_writer() {
  flush();
  thread_.request_stop();
  changed_.notify_all();
}

void Log_writer::append(std::string file_path, std::string line) {
  {
    std::lock_guard lock(mutex_);
    queue_.push_back({std::move(file_path), std::move(line)});
    ++queued_;
  }
  changed_.notify_all();
}

void Log_writer::flush() {
  std::unique_lock lock(mutex_);
  const std::uint64_t target = queued_;
  changed_.wait(lock, [&] { return written_ >= target; });
}

void Log_writer::run(std::stop_token stop) {
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, stop, [&] { return !queue_.empty(); });
    if (queue_.empty()) return;  // stop requested and nothing left
    Entry entry = std::move(queue_.front());
    queue_.pop_front();
    lock.unlock();
    append_log_line(entry.file_path, entry.line);
    lock.lock();
    ++written_;
    changed_.notify_all();
  }
}

namespace {

Log_writer& log_queue() {
  // Created on first use, once per process; its destructor writes what is left at exit.
  static Log_writer writer;
  return writer;
}

}  // namespace

void Logger::write(LogEvent level, std::string_view message) {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  log_queue().append(getLogPath(), format_log_line(level, message, local));
}

void Logger::flush() { log_queue().flush(); }

std::string Logger::getLogPath() { return program_data_directory() + "/quarnsh-cd.log"; }

}  // namespace craftdeck
