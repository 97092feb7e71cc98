// The frame shared by the exports: entering the library on the caller's thread, the reset of
// the thread's error state, and the translation of a failure into a status and a record.
//
// Each export is one call of enter(...) with its implementation as a lambda; the lambda may
// throw Failure, ScriptFailure or any std::exception, and none of it crosses the C boundary.
#ifndef SCRIPT_ENGINE_ENTRY_FRAME_H_
#define SCRIPT_ENGINE_ENTRY_FRAME_H_

#include <cassert>
#include <thread>
#include <type_traits>

#include "script_engine/platform/fatal_error.h"
#include "script_engine/platform_names.h"
#include "script_engine/thread_local_state.h"
#include "scriptrunner/poly_api.h"

namespace scriptrunner {

// Records the exception being handled in `thread`'s state and returns its status.
[[nodiscard]] poly_status record_current_failure(IsolateThread& thread,
                                                 const char* export_name) noexcept;

enum class Reset {
  kFirst,  // the standard stub: the error state is cleared before the implementation runs
  kNone,   // the implementation resets itself, or never
};

// Counts the thread's calls in progress, which teardown and detach look at, and makes the
// thread the OS thread's current one: native callbacks of scripts that the call runs receive
// it.
class CallInProgress {
 public:
  explicit CallInProgress(IsolateThread& thread)
      : thread_(thread), previous_(IsolateThread::current()) {
    thread_.enter_call();
    IsolateThread::set_current(&thread);
  }
  CallInProgress(const CallInProgress&) = delete;
  CallInProgress& operator=(const CallInProgress&) = delete;
  ~CallInProgress() {
    IsolateThread::set_current(previous_);
    thread_.leave_call();
  }

 private:
  IsolateThread& thread_;
  IsolateThread* previous_;
};

[[nodiscard]] inline IsolateThread& entered_thread(poly_thread thread) {
  if (thread == nullptr) {
    platform::fatal_error("Failed to enter the specified IsolateThread context.", 2);
  }
  IsolateThread& entered = IsolateThread::from(thread);
  // A thread handle belongs to the OS thread it was made for.
  assert(entered.owner() == std::this_thread::get_id());
  return entered;
}

// The standard entry. A body that returns a poly_status decides the status of a normal
// return itself; otherwise a normal return is poly_ok.
template <Reset reset = Reset::kFirst, class Body>
poly_status enter(poly_thread thread, const char* export_name, Body&& body) noexcept {
  IsolateThread& entered = entered_thread(thread);
  CallInProgress in_progress(entered);
  try {
    if constexpr (reset == Reset::kFirst) local_state(entered).reset_error_state();
    if constexpr (std::is_same_v<std::invoke_result_t<Body&, IsolateThread&>, poly_status>) {
      return body(entered);
    } else {
      body(entered);
      return poly_ok;
    }
  } catch (...) {
    return record_current_failure(entered, export_name);
  }
}

// The entry of the two functions that read the error state: a failure gives
// poly_generic_failure and leaves the state untouched.
template <class Body>
poly_status enter_plain(poly_thread thread, Body&& body) noexcept {
  IsolateThread& entered = entered_thread(thread);
  CallInProgress in_progress(entered);
  try {
    body(entered);
    return poly_ok;
  } catch (...) {
    return poly_generic_failure;
  }
}

}  // namespace scriptrunner

#endif  // SCRIPT_ENGINE_ENTRY_FRAME_H_
