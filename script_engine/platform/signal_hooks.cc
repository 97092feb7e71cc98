/*
 * Turns fatal signals into crash reports, preferring the log of the isolate the crashing thread is
 * in and otherwise using one process-wide fallback pointer. The handler loads that pointer at
 * crash time, so a log must be forgotten before it is destroyed.
 */
#include "script_engine/platform/signal_hooks.h"

#include <signal.h>

#include <atomic>

#include "script_engine/platform/crash_report.h"
#include "script_engine/platform/isolate.h"
#include "script_engine/platform/isolate_thread.h"

namespace scriptrunner::platform {
namespace {

constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE};

std::atomic<const RuntimeLog*> fallback_log{nullptr};

void on_crash(int signal, siginfo_t* info, void* context) {
  IsolateThread* thread = IsolateThread::current();
  const RuntimeLog* log =
      thread != nullptr ? &thread->isolate().services().log : fallback_log.load();
  if (log == nullptr) {
    // Nobody to report to: the default action ends the process as it would have.
    ::signal(signal, SIG_DFL);
    ::raise(signal);
    // The signal is blocked while its handler runs, so the raised one takes its default action
    // once this returns.
    return;
  }
  report_crash(*log, thread, info, context);
}

bool has_default_action(int signal) {
  struct sigaction current {};
  // sa_handler and sa_sigaction may share storage, so the flag decides first whether sa_handler
  // can be compared.
  return ::sigaction(signal, nullptr, &current) == 0 && (current.sa_flags & SA_SIGINFO) == 0 &&
         current.sa_handler == SIG_DFL;
}

}  // namespace

void install_crash_handler(const RuntimeLog* fallback) {
  const RuntimeLog* expected = nullptr;
  // The first log stays the fallback; later calls change nothing until forget_crash_log empties
  // the slot.
  fallback_log.compare_exchange_strong(expected, fallback);
  struct sigaction action {};
  action.sa_sigaction = on_crash;
  action.sa_flags = SA_SIGINFO | SA_ONSTACK;
  sigemptyset(&action.sa_mask);
  for (int signal : kCrashSignals) {
    if (has_default_action(signal)) ::sigaction(signal, &action, nullptr);
  }
}

void forget_crash_log(const RuntimeLog* log) {
  const RuntimeLog* expected = log;
  fallback_log.compare_exchange_strong(expected, nullptr);
}

void ignore_broken_pipes() {
  if (has_default_action(SIGPIPE)) ::signal(SIGPIPE, SIG_IGN);
}

}  // namespace scriptrunner::platform
