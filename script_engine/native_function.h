// PolyglotNativeFunction: the object behind a value made by poly_create_function. A script's
// call runs the callback on the calling thread as one native call.
#ifndef SCRIPT_ENGINE_NATIVE_FUNCTION_H_
#define SCRIPT_ENGINE_NATIVE_FUNCTION_H_

#include <vector>

#include "script_engine/native_call.h"
#include "script_engine/platform/native_object.h"
#include "script_engine/platform/script_value.h"

namespace scriptrunner {

class PolyglotNativeFunction : public platform::NativeFunction {
 public:
  PolyglotNativeFunction(poly_callback callback, void* data) : callback_(callback), data_(data) {}

  [[nodiscard]] platform::ValueRef call(const std::vector<platform::ValueRef>& arguments) override;

 private:
  poly_callback callback_;
  void* data_;
};

// The thread that runs the script calling native code: the OS thread's innermost call.
[[nodiscard]] IsolateThread& calling_thread();

// A returned object as the value a script receives: null stays null, anything but a value
// is refused.
[[nodiscard]] platform::ValueRef as_result_value(const ObjectRef& object);

}  // namespace scriptrunner

#endif  // SCRIPT_ENGINE_NATIVE_FUNCTION_H_
