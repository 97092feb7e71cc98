// The runtime log of one isolate: the log, flush and fatal-error callbacks that its embedder
// registers once, and the fatal path that ends the process. Safe to use from any thread and,
// for writing and the fatal path, from a signal handler: the callbacks are read without a
// lock once registered.
#ifndef SCRIPT_ENGINE_PLATFORM_RUNTIME_LOG_H_
#define SCRIPT_ENGINE_PLATFORM_RUNTIME_LOG_H_

#include <atomic>
#include <string_view>

#include "script_engine/platform/isolate_thread.h"
#include "scriptrunner/poly_api.h"

namespace scriptrunner::platform {

// The status with which a fatal runtime error ends the process.
inline constexpr int kFatalExitStatus = 99;

class RuntimeLog {
 public:
  RuntimeLog() = default;
  RuntimeLog(const RuntimeLog&) = delete;
  RuntimeLog& operator=(const RuntimeLog&) = delete;
  ~RuntimeLog();

  // Stores the callbacks; false (nothing changes) when the log has them already.
  [[nodiscard]] bool register_handlers(poly_log_callback log, poly_flush_callback flush,
                                       poly_fatal_error_callback fatal, void* data);

  // Hands `text` to the log callback; dropped before one is registered.
  void write(std::string_view text) const;
  // Calls the flush callback, if any.
  void flush() const;

  // The end of every fatal path, after its report was written: the fatal-error callback (when
  // registered), then exit with kFatalExitStatus. Before the callback runs, `crashed` (the
  // crashing thread, when it is known) is marked as crashed.
  [[noreturn]] void fatal_exit(IsolateThread* crashed = nullptr) const;

 private:
  struct Handlers {
    poly_log_callback log;
    poly_flush_callback flush;
    poly_fatal_error_callback fatal;
    void* data;
  };

  std::atomic<const Handlers*> handlers_{nullptr};
};

}  // namespace scriptrunner::platform

#endif  // SCRIPT_ENGINE_PLATFORM_RUNTIME_LOG_H_
