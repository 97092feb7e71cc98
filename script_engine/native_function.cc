/*
 * Turns a script's call into one NativeCall on the current isolate thread: arguments in order,
 * then the callback, then its resolved result as a value.
 */
#include "script_engine/native_function.h"

namespace scriptrunner {

IsolateThread& calling_thread() {
  IsolateThread* thread = IsolateThread::current();
  if (thread == nullptr) {
    fail(FailureKind::kIllegalState, "Native code can run only on a thread of the isolate.");
  }
  return *thread;
}

platform::ValueRef as_result_value(const ObjectRef& object) {
  // Null is let through before object_as, which would raise a null-pointer failure for it.
  if (!object) return nullptr;
  return object_as<platform::ScriptValue>(object, platform::ScriptValue::kKindName);
}

platform::ValueRef PolyglotNativeFunction::call(const std::vector<platform::ValueRef>& arguments) {
  NativeCall call(calling_thread());
  for (const auto& argument : arguments) call.add_argument(argument);
  return as_result_value(call.resolve(call.call(callback_, data_)));
}

}  // namespace scriptrunner
