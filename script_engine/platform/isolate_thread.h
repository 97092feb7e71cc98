// The runtime's per-thread structure: one OS thread's attachment to one isolate, the object
// behind a poly_thread. It keeps the library's per-thread state in a slot and is used only on
// its own OS thread, except by the isolate's teardown, which runs when no other thread is
// inside a call.
#ifndef SCRIPT_ENGINE_PLATFORM_ISOLATE_THREAD_H_
#define SCRIPT_ENGINE_PLATFORM_ISOLATE_THREAD_H_

#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>

#include "scriptrunner/poly_api.h"

namespace scriptrunner::platform {

class Isolate;

// What the library keeps per thread (its ThreadLocalState).
class ThreadLocalSlot {
 public:
  virtual ~ThreadLocalSlot() = default;
};

class IsolateThread {
 public:
  IsolateThread(Isolate& isolate, uint64_t isolate_id)
      : isolate_(&isolate), isolate_id_(isolate_id), owner_(std::this_thread::get_id()) {}
  IsolateThread(const IsolateThread&) = delete;
  IsolateThread& operator=(const IsolateThread&) = delete;

  [[nodiscard]] static IsolateThread& from(poly_thread thread) {
    return *reinterpret_cast<IsolateThread*>(thread);
  }
  [[nodiscard]] poly_thread handle() { return reinterpret_cast<poly_thread>(this); }

  // The isolate; valid while the thread is attached.
  [[nodiscard]] Isolate& isolate() const { return *isolate_; }
  [[nodiscard]] uint64_t isolate_id() const { return isolate_id_; }
  [[nodiscard]] std::thread::id owner() const { return owner_; }

  // The library's state of this thread: null until the library makes it.
  [[nodiscard]] ThreadLocalSlot* local_state() const { return local_state_.get(); }
  void set_local_state(std::unique_ptr<ThreadLocalSlot> state) { local_state_ = std::move(state); }
  // Drops the state and everything it holds (the thread detaches).
  void release_local_state() { local_state_.reset(); }

  // Calls of this thread currently inside the library (nested calls count each).
  [[nodiscard]] int calls_in_progress() const { return calls_.load(); }
  void enter_call() { calls_.fetch_add(1); }
  void leave_call() { calls_.fetch_sub(1); }

  // Set on the fatal path: the thread is handling a crash.
  void mark_crashed() { crashed_.store(true); }
  [[nodiscard]] bool crashed() const { return crashed_.load(); }

  // The thread of the OS thread's innermost call into the library, or null; the library sets
  // it around each call.
  [[nodiscard]] static IsolateThread* current() { return current_; }
  static void set_current(IsolateThread* thread) { current_ = thread; }

  // Attachment bookkeeping, guarded by the entry points' registry mutex.
  int attach_count = 1;
  bool attached = true;

 private:
  Isolate* isolate_;
  uint64_t isolate_id_;
  std::thread::id owner_;
  std::unique_ptr<ThreadLocalSlot> local_state_;
  std::atomic<int> calls_{0};
  std::atomic<bool> crashed_{false};
  static inline thread_local IsolateThread* current_ = nullptr;
};

}  // namespace scriptrunner::platform

#endif  // SCRIPT_ENGINE_PLATFORM_ISOLATE_THREAD_H_
