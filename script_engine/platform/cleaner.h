// The reference cleaner of one isolate: a thread of the runtime that runs the clean-up
// actions of native objects that scripts can no longer reach (destroy callbacks), in order,
// concurrently with script threads. It has a poly thread of its own, which the actions
// receive. Stopping it runs what is queued and joins it; later actions are dropped.
#ifndef SCRIPT_ENGINE_PLATFORM_CLEANER_H_
#define SCRIPT_ENGINE_PLATFORM_CLEANER_H_

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace scriptrunner::platform {

class Isolate;
class IsolateThread;

class Cleaner {
 public:
  using Action = std::function<void(IsolateThread&)>;

  explicit Cleaner(Isolate& isolate) : isolate_(isolate) {}
  Cleaner(const Cleaner&) = delete;
  Cleaner& operator=(const Cleaner&) = delete;
  ~Cleaner() { stop(); }

  // Starts the thread (once); until then actions wait in the queue.
  void start();
  // Queues `action`; it never runs on the calling thread.
  void submit(Action action);
  void stop();

 private:
  void run(const std::stop_token& stop);

  Isolate& isolate_;
  std::mutex mutex_;
  std::condition_variable_any queued_;
  std::deque<Action> actions_;
  bool stopped_ = false;
  std::jthread thread_;
};

}  // namespace scriptrunner::platform

#endif  // SCRIPT_ENGINE_PLATFORM_CLEANER_H_
