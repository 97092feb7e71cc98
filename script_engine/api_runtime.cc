// Exports: runtime services (log handlers, recurring callbacks, performance counters,
// explicit collection, crash reports, start-up and shutdown).
#include <chrono>
#include <memory>
#include <string>

#include "script_engine/callback_info.h"
#include "script_engine/entry_frame.h"
#include "script_engine/handle_access.h"
#include "script_engine/platform/crash_report.h"
#include "script_engine/platform/isolate.h"
#include "script_engine/platform/script_context.h"
#include "script_engine/platform/signal_hooks.h"
#include "script_engine/recurring_callback_runner.h"
#include "scriptrunner/poly_api.h"

using scriptrunner::CallbackInfo;
using scriptrunner::enter;
using scriptrunner::entered_thread;
using scriptrunner::fail;
using scriptrunner::FailureKind;
using scriptrunner::IsolateThread;
using scriptrunner::local_state;
using scriptrunner::null_check;
using scriptrunner::RecurringCallbackRunner;
using scriptrunner::Reset;
using scriptrunner::to_handle;
namespace platform = scriptrunner::platform;

namespace {

// Replaces the thread's recurring callback information handle, destroying the old one.
void replace_recurring_info(IsolateThread& t, int64_t handle) {
  // The handle is kept in the state of the given thread, so each thread has at most one stored
  // here.
  auto& state = local_state(t);
  // Zero stands for no handle, so the first registration skips the removal. With 5 stored and 7
  // passed in, handle 5 is removed and 7 is stored; passing 0 removes 5 and leaves none.
  if (const int64_t old = state.recurring_callback_info(); old != 0) {
    t.isolate().object_handles().remove(old);
  }
  state.set_recurring_callback_info(handle);
}

}  // namespace

extern "C" {

POLY_EXPORT poly_status poly_register_log_handler_callbacks(
    poly_thread thread, poly_log_callback logCallback, poly_flush_callback flushCallback,
    poly_fatal_error_callback fatalErrorCallback, void* data) {
  // The handlers belong to the isolate's log service, so one registration serves its threads and
  // not only the calling one.
  return enter(thread, __func__, [&](IsolateThread& t) {
    // A function pointer does not convert to const void* implicitly, hence the casts. The data
    // pointer is not checked, so it may be null.
    null_check(reinterpret_cast<const void*>(logCallback), "logCallback");
    null_check(reinterpret_cast<const void*>(flushCallback), "flushCallback");
    null_check(reinterpret_cast<const void*>(fatalErrorCallback), "fatalErrorCallback");
    if (!t.isolate().services().log.register_handlers(logCallback, flushCallback,
                                                      fatalErrorCallback, data)) {
      // A false return means that the handlers were not taken, which is reported as an error and
      // not ignored.
      fail(FailureKind::kApi, "poly_register_log_handler_callbacks called multiple times");
    }
  });
}

POLY_EXPORT poly_status poly_register_recurring_callback(poly_thread thread, int64_t interval_nanos,
                                                         poly_callback callback, void* data) {
  return enter(thread, __func__, [&](IsolateThread& t) {
    auto& recurring = t.isolate().services().recurring;
    // A null callback means unregister. This branch comes before the interval test, so an interval
    // of 0 is accepted when removing.
    if (callback == nullptr) {
      // The callback is removed before its information handle is destroyed, so the service does
      // not keep a runner whose handle is gone.
      recurring.remove(t.owner());
      replace_recurring_info(t, 0);
      return;
    }
    // The smallest accepted interval is 1 nanosecond; 0 and negative values are refused before a
    // handle is created.
    if (interval_nanos < 1) fail(FailureKind::kApi, "The intervalNanos field is less than one.");
    auto& objects = t.isolate().object_handles();
    // The callback information has an empty argument list and carries only the data pointer. It is
    // created first because the runner needs its handle.
    const int64_t info = objects.add(std::make_shared<CallbackInfo>(std::vector<int64_t>{}, data));
    // If creating or setting the runner throws, the new handle is removed and the error goes on.
    // The thread's stored handle has not been touched by then, so an earlier registration keeps
    // its information.
    try {
      recurring.set(t.owner(), std::chrono::nanoseconds(interval_nanos),
                    std::make_shared<RecurringCallbackRunner>(t, callback, to_handle(info)));
    } catch (...) {
      objects.remove(info);
      throw;
    }
    // Runs only after the new runner is set, since this destroys the handle that the previous
    // runner was built with.
    replace_recurring_info(t, info);
  });
}

// Hands out the address of the counter and not its value, so the caller can read it again without
// another call.
POLY_EXPORT poly_status poly_perf_data_get_address_of_int64_t(poly_thread thread,
                                                              const char* key_utf8,
                                                              int64_t** result) {
  return enter(thread, __func__, [&](IsolateThread& t) {
    null_check(key_utf8, "key_utf8");
    null_check(result, "result");
    int64_t* counter = t.isolate().services().counters.find(key_utf8);
    // An unknown key is an error that names the key, and the result stays unwritten.
    if (counter == nullptr) {
      fail(FailureKind::kApi,
           std::string("Key ") + key_utf8 + " is not a valid performance data entry key.");
    }
    *result = counter;
  });
}

POLY_EXPORT poly_status poly_system_gc(poly_thread thread) {
  // Asks for Reset::kNone explicitly, where the other exports in this group use the default of
  // enter.
  return enter<Reset::kNone>(thread, __func__, [](IsolateThread& t) {
    // The collection is run on each context that the isolate visits, not just on one the caller is
    // working in.
    t.isolate().for_each_context(
        [](platform::ScriptContext& context) { context.collect_garbage(); });
  });
}

POLY_EXPORT void poly_handle_segfault_in_isolate(poly_isolate isolate, siginfo_t* signal_info,
                                                 void* signal_context) {
  // Reporting does not go through enter and gives no status. The isolate comes from the argument,
  // as the crashing thread may not be attached to it.
  platform::Isolate& target = platform::Isolate::from(isolate);
  // The crashing OS thread's attachment, if it is inside a call of this isolate.
  IsolateThread* thread = IsolateThread::current();
  // A thread attached to another isolate is dropped, so the report does not mix that thread with
  // this isolate's log. report_crash then gets null for the thread.
  if (thread != nullptr && &thread->isolate() != &target) thread = nullptr;
  platform::report_crash(target.services().log, thread, signal_info, signal_context);
}

POLY_EXPORT void poly_handle_segfault_in_thread(poly_thread thread, siginfo_t* signal_info,
                                                void* signal_context) {
  // Here the caller names the thread, so the isolate and its log are taken from it and the report
  // gets a thread that is not null.
  IsolateThread& crashed = entered_thread(thread);
  platform::report_crash(crashed.isolate().services().log, &crashed, signal_info, signal_context);
}

POLY_EXPORT poly_status poly_vmruntime_initialize(poly_thread thread) {
  return enter(thread, __func__, [](IsolateThread& t) {
    platform::Isolate& isolate = t.isolate();
    // The process-level hooks are passed as a callable, which leaves it to initialize_runtime
    // whether and when they are run. The crash handler is given the address of this isolate's log.
    isolate.initialize_runtime([&] {
      platform::install_crash_handler(&isolate.services().log);
      platform::ignore_broken_pipes();
    });
  });
}

POLY_EXPORT poly_status poly_vmruntime_shutdown(poly_thread thread) {
  return enter(thread, __func__, [](IsolateThread& t) {
    // The runtime's shutdown hooks: its log is flushed. The isolate's threads stop with its
    // teardown.
    t.isolate().services().log.flush();
  });
}

}  // extern "C"
