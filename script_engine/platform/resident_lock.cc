/*
 * Moves one thread's engine lock between unused, locked and parked by building and destroying V8
 * Locker and Unlocker objects in raw storage, with state_ as the only record of which of them are
 * alive.
 */
#include "script_engine/platform/resident_lock.h"

#include <atomic>
#include <new>

namespace scriptrunner::platform {
namespace {

// Thread ids can be reused once a thread has gone; these are not.
uint64_t this_thread_serial() {
  static std::atomic<uint64_t> next{1};
  thread_local const uint64_t serial = next.fetch_add(1, std::memory_order_relaxed);
  return serial;
}

}  // namespace

ResidentLock::ResidentLock(v8::Isolate* isolate)
    : isolate_(isolate), thread_(this_thread_serial()) {}

bool ResidentLock::free_on_this_thread() const {
  return thread_ == this_thread_serial() && state_ != State::kLocked;
}

void ResidentLock::lock() {
  if (state_ == State::kUnused) {
    new (locker_) v8::Locker(isolate_);
  } else {
    // Ending the Unlocker blocks until this thread holds the isolate again; the Locker around it
    // was never destroyed.
    std::launder(reinterpret_cast<v8::Unlocker*>(unlocker_))->~Unlocker();
  }
  state_ = State::kLocked;
}

void ResidentLock::park() {
  new (unlocker_) v8::Unlocker(isolate_);
  state_ = State::kParked;
}

void ResidentLock::release() {
  if (thread_ != this_thread_serial() || state_ == State::kUnused) return;
  // The Unlocker is nested in the Locker, so it must end first.
  if (state_ == State::kParked) lock();
  std::launder(reinterpret_cast<v8::Locker*>(locker_))->~Locker();
  state_ = State::kUnused;
}

}  // namespace scriptrunner::platform
