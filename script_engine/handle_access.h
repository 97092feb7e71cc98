// Turning handles into objects and objects into handles on the calling thread: thread-local
// handles through its table, global references through its isolate's table.
#ifndef SCRIPT_ENGINE_HANDLE_ACCESS_H_
#define SCRIPT_ENGINE_HANDLE_ACCESS_H_

#include <cstdint>

#include "script_engine/platform_names.h"
#include "scriptrunner/poly_api.h"

namespace scriptrunner {

[[nodiscard]] inline int64_t handle_value(poly_handle handle) {
  return static_cast<int64_t>(reinterpret_cast<intptr_t>(handle));
}
[[nodiscard]] inline poly_handle to_handle(int64_t value) {
  return reinterpret_cast<poly_handle>(static_cast<intptr_t>(value));
}

// The object of a handle; null for 0; a failure for an invalid handle.
[[nodiscard]] ObjectRef fetch_handle(IsolateThread& thread, poly_handle handle);

// As fetch_handle, but null instead of a failure for values of 2^31 and above.
[[nodiscard]] ObjectRef fetch_handle_or_null(IsolateThread& thread, poly_handle handle);

// The object of a handle as a T (see object_as).
template <class T>
std::shared_ptr<T> fetch_as(IsolateThread& thread, poly_handle handle) {
  return object_as<T>(fetch_handle(thread, handle), T::kKindName);
}

// A new thread-local handle in the innermost scope; 0 for null.
[[nodiscard]] poly_handle create_handle(IsolateThread& thread, ObjectRef object);

}  // namespace scriptrunner

#endif  // SCRIPT_ENGINE_HANDLE_ACCESS_H_
