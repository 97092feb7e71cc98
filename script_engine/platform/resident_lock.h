// The V8 lock of an engine instance as its resident thread holds it: the first thread that
// enters the instance. Its top-level Locker lives as long as the instance, and an Unlocker
// stands in for it between the thread's entries. Entering again then only retakes the lock:
// the engine keeps the thread's state set up instead of setting it up and freeing it on every
// call. Another thread may take the lock meanwhile; the engine then puts the resident
// thread's state aside and gives it back when that thread relocks, as with any Unlocker.
//
// Only the resident thread locks and parks, and only inside an entry that its context counts
// among its users: disposal, which waits for no users, finds the lock parked or never taken.
#ifndef SCRIPT_ENGINE_PLATFORM_RESIDENT_LOCK_H_
#define SCRIPT_ENGINE_PLATFORM_RESIDENT_LOCK_H_

#include <v8.h>

#include <cstdint>

namespace scriptrunner::platform {

class ResidentLock {
 public:
  // Made by the thread that becomes resident; takes nothing yet.
  explicit ResidentLock(v8::Isolate* isolate);
  ResidentLock(const ResidentLock&) = delete;
  ResidentLock& operator=(const ResidentLock&) = delete;
  // Touches nothing of the engine: see release.
  ~ResidentLock() = default;

  // Whether the calling thread is the resident one and does not hold the lock through it.
  [[nodiscard]] bool free_on_this_thread() const;
  // The resident thread takes the lock: waits for it like any Locker.
  void lock();
  // The resident thread lets the lock go until its next lock.
  void park();
  // Before the engine instance is disposed. On the resident thread the lock is retaken and
  // then released for good; on another thread the instance's own disposal frees what the
  // resident thread left with the engine, and nothing here may touch the engine again.
  void release();

 private:
  v8::Isolate* const isolate_;
  const uint64_t thread_;
  enum class State { kUnused, kLocked, kParked } state_ = State::kUnused;
  // Raw storage: a Locker or Unlocker of an instance that another thread disposed must not
  // run its destructor.
  alignas(v8::Locker) unsigned char locker_[sizeof(v8::Locker)];
  alignas(v8::Unlocker) unsigned char unlocker_[sizeof(v8::Unlocker)];
};

}  // namespace scriptrunner::platform

#endif  // SCRIPT_ENGINE_PLATFORM_RESIDENT_LOCK_H_
