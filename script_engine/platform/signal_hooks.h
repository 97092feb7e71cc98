// The runtime's own start-up hooks for signals: a handler that turns a crash (SIGSEGV,
// SIGBUS, SIGILL, SIGFPE) into the crash report and fatal path of the isolate of the
// crashing thread, and ignoring SIGPIPE. Both leave alone any signal whose handler the
// embedder (or a sanitizer) has set already.
#ifndef SCRIPT_ENGINE_PLATFORM_SIGNAL_HOOKS_H_
#define SCRIPT_ENGINE_PLATFORM_SIGNAL_HOOKS_H_

#include "script_engine/platform/runtime_log.h"

namespace scriptrunner::platform {

// `fallback` receives crashes of threads that are not inside a call of the library.
void install_crash_handler(const RuntimeLog* fallback);
// The log goes (its isolate is torn down): crashes no longer reach it.
void forget_crash_log(const RuntimeLog* log);
void ignore_broken_pipes();

}  // namespace scriptrunner::platform

#endif  // SCRIPT_ENGINE_PLATFORM_SIGNAL_HOOKS_H_
