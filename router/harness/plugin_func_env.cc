/*
 * Keeps one plugin's error, readiness, finish and stop state behind a single mutex, and offers
 * free functions that tolerate a null environment. The flags only ever go from false to true, and
 * each change wakes the waiters on one shared condition variable. One side waits for readiness or
 * finish, the other for the stop request.
 */
#include "router/harness/plugin_func_env.h"

#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <stdexcept>
#include <utility>
#include <vector>

namespace quarn_harness {

std::optional<ReportedError> PluginFuncEnv::error() const {
  std::lock_guard lock(mutex_);
  return error_;
}

void PluginFuncEnv::report_error(ErrorType type, std::string message) {
  std::lock_guard lock(mutex_);
  // Later reports are dropped, so a follow-on failure cannot hide the first.
  if (!error_) error_ = ReportedError{type, std::move(message)};
}

bool PluginFuncEnv::is_ready() const {
  std::lock_guard lock(mutex_);
  return ready_;
}

void PluginFuncEnv::mark_ready() {
  std::lock_guard lock(mutex_);
  ready_ = true;
  // Waiters with different predicates share this condition variable; waking just one could pick a
  // thread whose condition is still false.
  state_cond_.notify_all();
}

void PluginFuncEnv::mark_finished() {
  std::lock_guard lock(mutex_);
  finished_ = true;
  state_cond_.notify_all();
}

bool PluginFuncEnv::wait_until_ready_or_finished() {
  std::unique_lock lock(mutex_);
  state_cond_.wait(lock, [this] { return ready_ || finished_; });
  // False means the start finished without ever declaring readiness; a plugin that did both still
  // counts as ready.
  return ready_;
}

void PluginFuncEnv::request_stop() {
  std::lock_guard lock(mutex_);
  stop_requested_ = true;
  state_cond_.notify_all();
}

bool PluginFuncEnv::is_stop_requested() const {
  std::lock_guard lock(mutex_);
  return stop_requested_;
}

// A stop requested before the call returns true at once, and the predicate absorbs spurious
// wake-ups. False means the time ran out.
bool PluginFuncEnv::wait_for_stop(uint32_t timeout_ms) {
  std::unique_lock lock(mutex_);
  const auto stopped = [this] { return stop_requested_; };
  if (timeout_ms == 0) {
    state_cond_.wait(lock, stopped);
    return true;
  }
  return state_cond_.wait_for(lock, std::chrono::milliseconds(timeout_ms), stopped);
}

const AppInfo* get_app_info(const PluginFuncEnv* env) {
  return env == nullptr ? nullptr : env->app_info;
}

void set_error(PluginFuncEnv* env, ErrorType type, const char* format, ...) {
  if (env == nullptr || format == nullptr) return;
  va_list args;
  va_start(args, format);
  va_list measure;
  va_copy(measure, args);
  const int length = std::vsnprintf(nullptr, 0, format, measure);
  va_end(measure);
  std::string message;
  // An empty or unformattable text still reports the error, with an empty message.
  if (length > 0) {
    std::vector<char> buffer(static_cast<size_t>(length) + 1);
    std::vsnprintf(buffer.data(), buffer.size(), format, args);
    message.assign(buffer.data(), static_cast<size_t>(length));
  }
  va_end(args);
  env->report_error(type, std::move(message));
}

// Call it only while an exception is being handled: the bare throw rethrows that one, and without
// one it ends the process through std::terminate.
void set_error_from_current_exception(PluginFuncEnv* env) {
  try {
    throw;
  } catch (const std::invalid_argument& e) {
    // Passing the text through "%s" keeps any percent signs in it from being read as conversions.
    // This handler precedes std::exception, its base, which would otherwise catch it.
    set_error(env, ErrorType::kConfigInvalidArgument, "%s", e.what());
  } catch (const std::exception& e) {
    set_error(env, ErrorType::kRuntimeError, "%s", e.what());
  } catch (...) {
    set_error(env, ErrorType::kUndefinedError, "Unexpected exception");
  }
}

void on_service_ready(PluginFuncEnv* env) {
  if (env != nullptr) env->mark_ready();
}

// A null environment answers false immediately instead of blocking.
bool wait_for_stop(PluginFuncEnv* env, uint32_t timeout_ms) {
  return env != nullptr && env->wait_for_stop(timeout_ms);
}

}  // namespace quarn_harness
