// The runtime's report of a segmentation fault that the embedder's signal handler caught,
// written to the isolate's log before the fatal path ends the process. Safe inside a signal
// handler: it formats into a fixed buffer and allocates nothing.
#ifndef SCRIPT_ENGINE_PLATFORM_CRASH_REPORT_H_
#define SCRIPT_ENGINE_PLATFORM_CRASH_REPORT_H_

#include <signal.h>

#include "script_engine/platform/isolate_thread.h"
#include "script_engine/platform/runtime_log.h"

namespace scriptrunner::platform {

// `thread` may be null when the crashing OS thread is not inside a call of the isolate;
// `signal_context` is the handler's ucontext_t (may be null).
[[noreturn]] void report_crash(const RuntimeLog& log, IsolateThread* thread,
                               const siginfo_t* signal_info, const void* signal_context);

}  // namespace scriptrunner::platform

#endif  // SCRIPT_ENGINE_PLATFORM_CRASH_REPORT_H_
