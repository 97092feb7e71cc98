/*
 * Drains two pipe descriptors on one background thread that the constructor starts. The thread
 * sleeps in poll until a pipe or the eventfd has something, logs valid chunks while logging_ is
 * set, and publishes closed_ under mutex_ when its loop ends. The destructor requests the stop and
 * then writes to the eventfd, because poll has no timeout and would not notice the stop token.
 */
#include "desktop/core/output_pump.h"

#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <string_view>

#include "desktop/core/logger.h"
#include "desktop/core/utf8.h"

namespace craftdeck {

Output_pump::Output_pump(int stdout_fd, int stderr_fd)
    : stdout_fd_(stdout_fd),
      stderr_fd_(stderr_fd),
      wake_fd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)),
      thread_([this](std::stop_token stop) { run(stop); }) {
  pthread_setname_np(thread_.native_handle(), "OutputPump");
}

Output_pump::~Output_pump() {
  thread_.request_stop();
  if (wake_fd_ >= 0) {
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = ::write(wake_fd_, &one, sizeof one);
  }
  thread_.join();
  if (wake_fd_ >= 0) ::close(wake_fd_);
}

bool Output_pump::wait_until_closed(std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  return closed_changed_.wait_for(lock, timeout, [&] { return closed_; });
}

void Output_pump::run(std::stop_token stop) {
  std::array<pollfd, 3> fds{
      {{stdout_fd_, POLLIN, 0}, {stderr_fd_, POLLIN, 0}, {wake_fd_, POLLIN, 0}}};
  std::array<char, 65536> buffer{};
  while (!stop.stop_requested() && (fds[0].fd >= 0 || fds[1].fd >= 0)) {
    if (::poll(fds.data(), fds.size(), -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (std::size_t i = 0; i < 2; ++i) {
      // Any event leads to the read: a hang-up may come without POLLIN, and only the read
      // returning 0 retires the entry.
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      const ssize_t n = ::read(fds[i].fd, buffer.data(), buffer.size());
      if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
      if (n <= 0) {
        fds[i].fd = -1;  // poll ignores negative descriptors
        continue;
      }
      const std::string_view chunk(buffer.data(), static_cast<std::size_t>(n));
      if (logging_.load() && is_valid_utf8(chunk)) {
        Logger::write(i == 0 ? LogEvent::info : LogEvent::error, chunk);
      }
    }
  }
  {
    std::lock_guard lock(mutex_);
    // Set on every way out of the loop, so waiters also wake after a stop or a poll error.
    closed_ = true;
  }
  closed_changed_.notify_all();
}

}  // namespace craftdeck
