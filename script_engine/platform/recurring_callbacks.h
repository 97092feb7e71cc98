// The recurring callbacks of one isolate's threads: at most one per thread, run about once
// per interval on that thread while it runs a script (the engine interrupts the script for
// it), never while the thread is in native code. A timer thread of the isolate decides when
// one is due.
#ifndef SCRIPT_ENGINE_PLATFORM_RECURRING_CALLBACKS_H_
#define SCRIPT_ENGINE_PLATFORM_RECURRING_CALLBACKS_H_

#include <array>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace scriptrunner::platform {

class ContextState;

class RecurringTask {
 public:
  virtual ~RecurringTask() = default;
  // Runs on the registering thread inside the script it interrupted. Raising HostException
  // stops that script: the call that ran it fails with the exception's message.
  virtual void run() = 0;
};

class RecurringCallbacks {
 public:
  RecurringCallbacks() = default;
  RecurringCallbacks(const RecurringCallbacks&) = delete;
  RecurringCallbacks& operator=(const RecurringCallbacks&) = delete;
  ~RecurringCallbacks() { stop(); }

  // Registers or replaces the task of thread `owner`; `interval` must be positive.
  void set(std::thread::id owner, std::chrono::nanoseconds interval,
           std::shared_ptr<RecurringTask> task);
  void remove(std::thread::id owner);
  // Stops the timer thread and drops every task; nothing runs afterwards.
  void stop();

  // The contexts that each thread is inside, innermost last, reported by context entries.
  void entered(std::thread::id thread, ContextState* context);
  void left(std::thread::id thread, ContextState* context);

  // The task due on the calling thread, marked as run; null when none is.
  [[nodiscard]] std::shared_ptr<RecurringTask> take_due_task();

 private:
  struct Registration {
    std::chrono::nanoseconds interval;
    std::shared_ptr<RecurringTask> task;
    std::chrono::steady_clock::time_point next_due;
    bool requested = false;  // an interrupt is on its way
  };

  void run_timer(const std::stop_token& stop);
  void request(std::thread::id owner, Registration& registration);  // requires mutex_

  // (thread, context) for every context entry in progress; a thread's innermost comes last.
  // Entries come and go on every engine call of every thread: they are spread over shards by
  // thread, each with its own lock, and kept in flat lists since few threads are inside at once.
  struct EnteredShard {
    std::mutex mutex;
    std::vector<std::pair<std::thread::id, ContextState*>> entries;
  };
  static constexpr std::size_t kEnteredShards = 16;
  [[nodiscard]] EnteredShard& shard_of(std::thread::id thread);

  std::mutex mutex_;  // taken before a shard's lock, never after
  std::condition_variable_any changed_;
  std::map<std::thread::id, Registration> registrations_;
  std::atomic<std::size_t> registration_count_{0};  // registrations_.size(), read without mutex_
  std::array<EnteredShard, kEnteredShards> entered_;
  bool stopped_ = false;
  std::jthread timer_;
};

}  // namespace scriptrunner::platform

#endif  // SCRIPT_ENGINE_PLATFORM_RECURRING_CALLBACKS_H_
