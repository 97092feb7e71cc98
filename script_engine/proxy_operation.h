// One operation of a proxy: the unsupported-operation failure for a missing callback (before
// anything else), then one native call (frame, arguments, call, pending exception), and the
// result read in the form the operation needs while the frame is still open.
#ifndef SCRIPT_ENGINE_PROXY_OPERATION_H_
#define SCRIPT_ENGINE_PROXY_OPERATION_H_

#include <cstdint>
#include <string_view>

#include "script_engine/native_call.h"
#include "script_engine/platform/script_context.h"
#include "script_engine/platform/script_value.h"

namespace scriptrunner {

class ProxyOperation {
 public:
  ProxyOperation(poly_callback callback, std::string_view unsupported_message);

  // The context that the handle number names on the calling thread; native arguments become
  // values of it. A handle of 0 (no context) is a null-pointer failure.
  [[nodiscard]] platform::ScriptContext& context(int64_t handle);

  void argument(ObjectRef value) { call_.add_argument(std::move(value)); }

  poly_value call(void* data) { return call_.call(callback_, data); }
  poly_value call_unchecked(void* data) { return call_.call_unchecked(callback_, data); }
  [[nodiscard]] NativeCall& native_call() { return call_; }

  // Result conventions: a value (0 is null), a boolean or integer read from a value (0
  // fails), a text read from a string value.
  [[nodiscard]] platform::ValueRef value(poly_value result) const;
  [[nodiscard]] bool boolean(poly_value result) const;
  [[nodiscard]] int64_t integer(poly_value result) const;
  [[nodiscard]] int32_t int32(poly_value result) const;
  [[nodiscard]] std::string text(poly_value result) const;

 private:
  [[nodiscard]] platform::ValueRef required(poly_value result) const;

  poly_callback callback_;
  NativeCall call_;
};

}  // namespace scriptrunner

#endif  // SCRIPT_ENGINE_PROXY_OPERATION_H_
