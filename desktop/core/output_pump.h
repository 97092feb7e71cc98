// Reads a child's standard output and standard error on one thread of its own: copied into
// the log (output at INFO, errors at ERROR, one message a chunk, chunks that are not valid
// UTF-8 dropped) until stop_logging(), read and discarded afterwards so that a chatty child
// never blocks on a full pipe.
#ifndef DESKTOP_CORE_OUTPUT_PUMP_H_
#define DESKTOP_CORE_OUTPUT_PUMP_H_

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stop_token>
#include <thread>

namespace craftdeck {

class Output_pump {
 public:
  // The descriptors stay owned by the caller and must outlive the pump.
  Output_pump(int stdout_fd, int stderr_fd);
  ~Output_pump();  // stops reading and joins
  Output_pump(const Output_pump&) = delete;
  Output_pump& operator=(const Output_pump&) = delete;

  void stop_logging() { logging_.store(false); }
  // Waits until both pipes reached their end; false when `timeout` passed first.
  [[nodiscard]] bool wait_until_closed(std::chrono::milliseconds timeout);

 private:
  void run(std::stop_token stop);

  int stdout_fd_;
  int stderr_fd_;
  int wake_fd_;
  std::atomic<bool> logging_{true};
  std::mutex mutex_;
  std::condition_variable closed_changed_;
  bool closed_ = false;  // guarded by mutex_
  std::jthread thread_;  // last: starts after the members it uses
};

}  // namespace craftdeck

#endif  // DESKTOP_CORE_OUTPUT_PUMP_H_
