// Exports: last error and last exception, handle scopes and global references.
#include "script_engine/entry_frame.h"
#include "script_engine/handle_access.h"
#include "script_engine/platform/isolate.h"
#include "scriptrunner/poly_api.h"

using scriptrunner::create_handle;
using scriptrunner::enter;
using scriptrunner::enter_plain;
using scriptrunner::existing_local_state;
using scriptrunner::handle_value;
using scriptrunner::IsolateThread;
using scriptrunner::local_state;
using scriptrunner::null_check;
using scriptrunner::PolyglotThreadLocalHandles;
using scriptrunner::ThreadLocalState;
using scriptrunner::to_handle;

extern "C" {

// Lets native code read its thread's last error and exception, and controls how long handles keep
// their objects. The two readers go through enter_plain and existing_local_state, and a thread
// that has no state yet gets null rather than a failure. Scopes push and pop frames of
// thread-local handles. A reference takes an object out of those frames' reach by adding it to the
// isolate's own handle table, where it stays until it is deleted.
POLY_EXPORT poly_status poly_get_last_error_info(poly_thread thread,
                                                 const poly_extended_error_info** result) {
  return enter_plain(thread, [&](IsolateThread& t) {
    null_check(result, "result");
    ThreadLocalState* state = existing_local_state(t);
    *result = state != nullptr ? state->build_error_record() : nullptr;
  });
}

POLY_EXPORT poly_status poly_get_last_exception(poly_thread thread, poly_exception_handle* result) {
  return enter_plain(thread, [&](IsolateThread& t) {
    null_check(result, "result");
    ThreadLocalState* state = existing_local_state(t);
    // A thread without state and a state without an exception look the same to the caller: success
    // with a null handle.
    if (state == nullptr || !state->pending_exception()) {
      *result = nullptr;
      return;
    }
    // The handle is made first: without an open scope the exception stays pending.
    *result = create_handle(t, state->pending_exception());
    // Reading consumes the exception, so a second call in a row gives null.
    state->clear_pending_exception();
  });
}

POLY_EXPORT poly_status poly_open_handle_scope(poly_thread thread) {
  return enter(thread, __func__, [](IsolateThread& t) {
    local_state(t).handles().push_frame(PolyglotThreadLocalHandles::kFrameCapacity);
  });
}

POLY_EXPORT poly_status poly_close_handle_scope(poly_thread thread) {
  return enter(thread, __func__, [](IsolateThread& t) {
    auto& handles = local_state(t).handles();
    // The current count names the innermost frame, so only that one goes: with 3 frames open, the
    // third is popped and the first two stay.
    handles.pop_frames_including(handles.frame_count());
  });
}

POLY_EXPORT poly_status poly_create_reference(poly_thread thread, poly_handle handle,
                                              poly_reference* reference) {
  return enter(thread, __func__, [&](IsolateThread& t) {
    null_check(handle, "handle");
    null_check(reference, "reference");
    // Only thread-local handles: the value is read as a slot index.
    auto object = local_state(t).handles().get_object(handle_value(handle));
    *reference = to_handle(t.isolate().object_handles().add(std::move(object)));
  });
}

POLY_EXPORT poly_status poly_delete_reference(poly_thread thread, poly_reference reference) {
  return enter(thread, __func__, [&](IsolateThread& t) {
    null_check(reference, "reference");
    // Looks in the isolate's table, not in the thread's frames, so the argument has to come from
    // poly_create_reference; a thread-local handle does not belong here.
    t.isolate().object_handles().remove(handle_value(reference));
  });
}

}  // extern "C"
