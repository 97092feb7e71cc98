// The per-thread state of the library: the handle table, the thread's last failure with its
// error record, and the script exception not fetched yet. Kept in the thread's slot, made on
// the thread's first call that needs it, and touched only by its own thread.
#ifndef SCRIPT_ENGINE_THREAD_LOCAL_STATE_H_
#define SCRIPT_ENGINE_THREAD_LOCAL_STATE_H_

#include <optional>
#include <string>

#include "script_engine/callback_exception.h"
#include "script_engine/platform_names.h"
#include "script_engine/polyglot_thread_local_handles.h"
#include "scriptrunner/poly_api.h"

namespace scriptrunner {

// A failure as the thread keeps it for poly_get_last_error_info.
struct RecordedFailure {
  std::optional<std::string> message;
  std::string stack_trace;
};

class ThreadLocalState : public platform::ThreadLocalSlot {
 public:
  ThreadLocalState() = default;
  ThreadLocalState(const ThreadLocalState&) = delete;
  ThreadLocalState& operator=(const ThreadLocalState&) = delete;
  ~ThreadLocalState() override;

  [[nodiscard]] PolyglotThreadLocalHandles& handles() { return handles_; }

  // Clears the last failure and frees the error record; a pending script exception stays.
  void reset_error_state();

  // Records the failure of the current call. `script_exception` is set for a script
  // exception, which then stays fetchable until poly_get_last_exception takes it.
  void record(poly_status status, RecordedFailure failure, ObjectRef script_exception);

  // A fresh error record for the last failure (the previous record is freed), or null when
  // the last call succeeded. The record stays owned by this state.
  [[nodiscard]] const poly_extended_error_info* build_error_record();

  [[nodiscard]] const ObjectRef& pending_exception() const { return polyglot_exception_; }
  void clear_pending_exception() { polyglot_exception_.reset(); }

  // callbackException: set by the poly_throw_* functions, raised and cleared when a native
  // callback returns; the error reset leaves it alone.
  [[nodiscard]] std::optional<CallbackException>& callback_exception() {
    return callback_exception_;
  }

  // recurringCallbackInfoHandle: the global handle of the recurring callback's information,
  // 0 when the thread has none.
  [[nodiscard]] int64_t recurring_callback_info() const { return recurring_callback_info_; }
  void set_recurring_callback_info(int64_t handle) { recurring_callback_info_ = handle; }

 private:
  void free_error_record();

  PolyglotThreadLocalHandles handles_;
  std::optional<RecordedFailure> last_exception_;
  poly_extended_error_info* last_exception_unmanaged_info_ = nullptr;
  ObjectRef polyglot_exception_;
  poly_status last_error_code_ = poly_ok;
  std::optional<CallbackException> callback_exception_;
  int64_t recurring_callback_info_ = 0;
};

// The thread's state, made when missing (getHandles, resetErrorState).
[[nodiscard]] ThreadLocalState& local_state(IsolateThread& thread);

// The thread's state, or null before its first call that needed one.
[[nodiscard]] inline ThreadLocalState* existing_local_state(const IsolateThread& thread) {
  return static_cast<ThreadLocalState*>(thread.local_state());
}

}  // namespace scriptrunner

#endif  // SCRIPT_ENGINE_THREAD_LOCAL_STATE_H_
