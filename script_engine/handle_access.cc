/*
 * Resolves handle numbers to objects and makes new handles, with the sign and size of the number
 * choosing the table to search.
 */
#include "script_engine/handle_access.h"

#include "script_engine/platform/isolate.h"
#include "script_engine/thread_local_state.h"

namespace scriptrunner {
namespace {

// 2^31, or 2147483648, so 2147483647 is the last number that is looked up in the thread's table.
constexpr int64_t kFirstInvalidLocal = int64_t{1} << 31;

}  // namespace

ObjectRef fetch_handle(IsolateThread& thread, poly_handle handle) {
  const int64_t value = handle_value(handle);
  if (value == 0) return nullptr;
  if (value < 0) return thread.isolate().object_handles().get(value);
  if (value >= kFirstInvalidLocal) {
    fail(FailureKind::kIllegalArgument, "Invalid poly_reference or poly_handle.");
  }
  return local_state(thread).handles().get_object(value);
}

ObjectRef fetch_handle_or_null(IsolateThread& thread, poly_handle handle) {
  // Tests the upper range only; zero and negative numbers go on to fetch_handle and follow its
  // rules.
  if (handle_value(handle) >= kFirstInvalidLocal) return nullptr;
  return fetch_handle(thread, handle);
}

poly_handle create_handle(IsolateThread& thread, ObjectRef object) {
  return to_handle(local_state(thread).handles().create(std::move(object)));
}

}  // namespace scriptrunner
