/*
 * Keeps a thread's last failure and renders it as a C error record on request. record stores
 * status and failure, build_error_record turns them into a block owned by the state, and the next
 * build, a reset or the destructor frees that block, which ends the life of the pointer handed
 * out. local_state creates the state on first use and gives it to the thread.
 */
#include "script_engine/thread_local_state.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

namespace scriptrunner {

// Callers in C read this struct directly, so its layout is pinned: message pointer at 0, code at
// 20, 24 bytes in all.
static_assert(sizeof(poly_extended_error_info) == 24);
static_assert(offsetof(poly_extended_error_info, error_message) == 0);
static_assert(offsetof(poly_extended_error_info, error_code) == 20);

ThreadLocalState::~ThreadLocalState() { free_error_record(); }

void ThreadLocalState::reset_error_state() {
  last_error_code_ = poly_ok;
  last_exception_.reset();
  free_error_record();
}

void ThreadLocalState::record(poly_status status, RecordedFailure failure,
                              ObjectRef script_exception) {
  // A failure without a script exception keeps the earlier one, and reset_error_state does not
  // clear it either.
  if (script_exception) polyglot_exception_ = std::move(script_exception);
  last_exception_ = std::move(failure);
  last_error_code_ = status;
}

const poly_extended_error_info* ThreadLocalState::build_error_record() {
  if (!last_exception_) return nullptr;
  std::string text = last_exception_->message.value_or("null");
  text += "\nThe full stack trace is:\n";
  text += last_exception_->stack_trace;

  // Both blocks come from malloc: callers of the C interface may hold on to the record while
  // the library frees it with free() on the next call.
  char* message = static_cast<char*>(std::malloc(text.size() + 1));
  auto* info =
      static_cast<poly_extended_error_info*>(std::malloc(sizeof(poly_extended_error_info)));
  if (message == nullptr || info == nullptr) {
    std::free(message);
    std::free(info);
    throw std::bad_alloc();
  }
  std::memcpy(message, text.c_str(), text.size() + 1);
  // The reserved bytes are zeroed rather than left as whatever malloc returned.
  std::memset(info->reserved, 0, sizeof(info->reserved));
  info->error_message = message;
  info->error_code = last_error_code_;

  // The old record goes only after the new one is complete, so a bad_alloc above leaves it intact.
  free_error_record();
  last_exception_unmanaged_info_ = info;
  return info;
}

void ThreadLocalState::free_error_record() {
  if (last_exception_unmanaged_info_ == nullptr) return;
  std::free(const_cast<char*>(last_exception_unmanaged_info_->error_message));
  std::free(last_exception_unmanaged_info_);
  last_exception_unmanaged_info_ = nullptr;
}

ThreadLocalState& local_state(IsolateThread& thread) {
  if (ThreadLocalState* existing = existing_local_state(thread)) return *existing;
  auto created = std::make_unique<ThreadLocalState>();
  // Taken before the move, which empties created but does not relocate the object.
  ThreadLocalState& state = *created;
  thread.set_local_state(std::move(created));
  return state;
}

}  // namespace scriptrunner
