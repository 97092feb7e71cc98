// The per-plugin environment that every entry point receives, and the services a plugin
// calls on it: the application information, start-up errors, readiness and the stop
// request.
//
// Plugins treat PluginFuncEnv as opaque and use the free functions. The loader (and tests
// that drive a plugin's entry points directly) create one environment per plugin.
// All functions are safe to call from any thread.

#ifndef ROUTER_HARNESS_PLUGIN_FUNC_ENV_H_
#define ROUTER_HARNESS_PLUGIN_FUNC_ENV_H_

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

#include "router/harness/export.h"

namespace quarn_harness {

class Config;

struct AppInfo {
  const char* program = nullptr;
  const char* plugin_folder = nullptr;
  const Config* config = nullptr;  // may be null: the plugin then has nothing to read
};

enum class ErrorType : int {
  kRuntimeError = 1,
  kConfigInvalidArgument = 2,
  kUndefinedError = 4,
};

struct ReportedError {
  ErrorType type;
  std::string message;
};

struct QUARN_HARNESS_EXPORT PluginFuncEnv {
  explicit PluginFuncEnv(const AppInfo* info) : app_info(info) {}
  PluginFuncEnv(const PluginFuncEnv&) = delete;
  PluginFuncEnv& operator=(const PluginFuncEnv&) = delete;

  // The first reported error, if any (later reports are kept out: the first is the cause).
  [[nodiscard]] std::optional<ReportedError> error() const;
  void report_error(ErrorType type, std::string message);

  [[nodiscard]] bool is_ready() const;
  void mark_ready();

  // Set by the loader when the plugin's start has returned (or there is none to run).
  void mark_finished();
  // Blocks until the plugin is ready or its start has finished; answers is_ready().
  bool wait_until_ready_or_finished();

  // Releases wait_for_stop; safe to call more than once.
  void request_stop();
  [[nodiscard]] bool is_stop_requested() const;

  // Blocks until stop is requested; a timeout of 0 waits without limit. Answers whether
  // stop was requested.
  bool wait_for_stop(uint32_t timeout_ms);

  const AppInfo* const app_info;

 private:
  mutable std::mutex mutex_;
  std::condition_variable state_cond_;
  std::optional<ReportedError> error_;
  bool ready_ = false;
  bool finished_ = false;
  bool stop_requested_ = false;
};

// The application information of this call, or null.
QUARN_HARNESS_EXPORT const AppInfo* get_app_info(const PluginFuncEnv* env);

// Reports a start-up failure of the calling plugin; the loader starts nothing then.
QUARN_HARNESS_EXPORT void set_error(PluginFuncEnv* env, ErrorType type, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

// For a plugin entry's catch (...): reports the exception being handled as a start-up
// failure: std::invalid_argument (a configuration fault) as kConfigInvalidArgument, any
// other std::exception as kRuntimeError, with its text; anything else as kUndefinedError
// "Unexpected exception".
QUARN_HARNESS_EXPORT void set_error_from_current_exception(PluginFuncEnv* env);

// Declares the calling plugin ready, so that plugins that require it may start.
QUARN_HARNESS_EXPORT void on_service_ready(PluginFuncEnv* env);

// Blocks until the plugin is asked to stop (0: no time limit). Answers whether it was.
QUARN_HARNESS_EXPORT bool wait_for_stop(PluginFuncEnv* env, uint32_t timeout_ms);

}  // namespace quarn_harness

#endif  // ROUTER_HARNESS_PLUGIN_FUNC_ENV_H_
