/*
 * Turns arrays of handles into owning references, lends those out as raw pointers, and bounds
 * lengths.
 */
#include "script_engine/value_access.h"

namespace scriptrunner {

std::vector<std::shared_ptr<ScriptValue>> fetch_values(IsolateThread& thread,
                                                       const poly_value* handles, size_t count) {
  std::vector<std::shared_ptr<ScriptValue>> values;
  values.reserve(count);
  // With a `count` of 0 `handles` is not read, so it may be null.
  for (size_t i = 0; i < count; ++i) {
    ObjectRef object = fetch_handle(thread, handles[i]);
    // Only values can be elements or arguments: a context or engine is not one.
    values.push_back(object ? object_as<ScriptValue>(object, ScriptValue::kKindName) : nullptr);
  }
  return values;
}

// The result owns nothing: keep `values` alive while it is in use, as it may hold the last
// reference.
std::vector<const ScriptValue*> pointers(const std::vector<std::shared_ptr<ScriptValue>>& values) {
  std::vector<const ScriptValue*> plain;
  plain.reserve(values.size());
  for (const auto& value : values) plain.push_back(value.get());
  return plain;
}

size_t checked_length(size_t length) {
  // The limit is widened, not `length` narrowed: 2147483647 passes, 2147483648 is refused.
  if (length > static_cast<size_t>(std::numeric_limits<int32_t>::max())) {
    fail(FailureKind::kIllegalArgument,
         "The length " + std::to_string(length) + " is out of range (at most 2147483647).");
  }
  return length;
}

}  // namespace scriptrunner
