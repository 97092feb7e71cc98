#include "script_engine/platform/cleaner.h"

#include "script_engine/platform/isolate.h"
#include "script_engine/platform/isolate_thread.h"

namespace scriptrunner::platform {

void Cleaner::start() {
  std::lock_guard lock(mutex_);
  if (stopped_ || thread_.joinable()) return;
  thread_ = std::jthread([this](const std::stop_token& stop) { run(stop); });
}

void Cleaner::submit(Action action) {
  std::lock_guard lock(mutex_);
  if (stopped_) return;
  actions_.push_back(std::move(action));
  queued_.notify_one();
}

void Cleaner::stop() {
  std::jthread thread;
  {
    std::lock_guard lock(mutex_);
    stopped_ = true;
    thread = std::move(thread_);
    if (!thread.joinable()) actions_.clear();
  }
  // The stop request wakes the thread, which runs what is queued before it ends.
}

void Cleaner::run(const std::stop_token& stop) {
  // The cleaner's own thread structure: not attached through the isolate's registry, so it
  // does not count as one of the embedder's threads.
  IsolateThread self(isolate_, isolate_.id());
  std::unique_lock lock(mutex_);
  for (;;) {
    queued_.wait(lock, stop, [&] { return !actions_.empty(); });
    if (actions_.empty()) break;  // stopped with nothing left
    Action action = std::move(actions_.front());
    actions_.pop_front();
    lock.unlock();
    try {
      action(self);
    } catch (const std::exception&) {
      // A clean-up action's failure reaches no caller.
    }
    // What the action held may queue further actions as it goes.
    action = nullptr;
    lock.lock();
  }
  lock.unlock();
  self.release_local_state();
}

}  // namespace scriptrunner::platform
