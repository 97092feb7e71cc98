/*
 * Translates the exception in flight at an export into a status and an error record for the
 * calling thread. It rethrows the exception to sort it by type, then stores message, stack trace
 * and, for script failures, the exception object. Nothing escapes, since an outer handler swallows
 * failures of the recording itself.
 */
#include "script_engine/entry_frame.h"

#include <new>
#include <string>

#include "script_engine/platform/script_failure.h"
#include "script_engine/platform_names.h"

namespace scriptrunner {
namespace {

// A missing message prints as null, so a trace may read "kind: null" followed by one "at" line
// with the export's name.
std::string api_stack_trace(std::string_view kind, const std::optional<std::string>& message,
                            const char* export_name) {
  std::string trace(kind);
  trace += ": ";
  trace += message.value_or("null");
  trace += "\n\tat ";
  trace += export_name;
  trace += "\n";
  return trace;
}

}  // namespace

poly_status record_current_failure(IsolateThread& thread, const char* export_name) noexcept {
  ThreadLocalState* existing = existing_local_state(thread);
  // Without a state there is nowhere to put a record, so even a script failure yields the generic
  // status here.
  if (existing == nullptr) return poly_generic_failure;
  ThreadLocalState& state = *existing;
  try {
    try {
      // Needs an exception being handled: called outside a catch block, this would end the process
      // through std::terminate.
      throw;
    } catch (const platform::ScriptFailure& failure) {
      state.record(poly_pending_exception,
                   {failure.message(), failure.stack_trace() + "\tat " + export_name + "\n"},
                   failure.exception());
      return poly_pending_exception;
    } catch (const Failure& failure) {
      state.record(poly_generic_failure,
                   {failure.message(), api_stack_trace(platform::failure_kind_name(failure.kind()),
                                                       failure.message(), export_name)},
                   nullptr);
    } catch (const std::bad_alloc&) {
      // std::bad_alloc derives from std::exception, so its handler must stand before the general
      // one to be reached.
      const std::optional<std::string> message = "Out of memory";
      state.record(poly_generic_failure,
                   {message, api_stack_trace(platform::failure_kind_name(FailureKind::kOutOfMemory),
                                             message, export_name)},
                   nullptr);
    } catch (const std::exception& failure) {
      const std::optional<std::string> message = std::string(failure.what());
      state.record(poly_generic_failure,
                   {message, api_stack_trace("internal error", message, export_name)}, nullptr);
    } catch (...) {
      const std::optional<std::string> message = "Unknown failure";
      state.record(poly_generic_failure,
                   {message, api_stack_trace("internal error", message, export_name)}, nullptr);
    }
  } catch (...) {
    // Recording needs memory; without it the status alone reports the failure.
  }
  // Also reached when recording a script failure throws, so poly_pending_exception is returned
  // only once the exception is stored.
  return poly_generic_failure;
}

}  // namespace scriptrunner
