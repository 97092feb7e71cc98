// One call of a native callback, as script-callable functions, proxy operations and destroy
// calls make it: a handle frame with room for 16 handles, a handle per argument, a
// callback-info handle, the call, the pending callback exception raised, and in every case
// the pending exception cleared and the frame closed (with any scope the callback left open)
// when the call object goes. Results are resolved while the frame is still open.
#ifndef SCRIPT_ENGINE_NATIVE_CALL_H_
#define SCRIPT_ENGINE_NATIVE_CALL_H_

#include <cstdint>
#include <optional>
#include <vector>

#include "script_engine/callback_exception.h"
#include "script_engine/platform_names.h"
#include "script_engine/thread_local_state.h"
#include "scriptrunner/poly_api.h"

namespace scriptrunner {

class NativeCall {
 public:
  // Opens the frame; fails (nothing else happened) when the table refuses it.
  explicit NativeCall(IsolateThread& thread);
  NativeCall(const NativeCall&) = delete;
  NativeCall& operator=(const NativeCall&) = delete;
  ~NativeCall();

  [[nodiscard]] IsolateThread& thread() const { return thread_; }

  // Adds a handle for the next argument.
  void add_argument(ObjectRef argument);

  // Calls `callback` with the arguments and `data`, then raises a pending exception.
  poly_value call(poly_callback callback, void* data);
  // Calls without looking at the pending exception, which pending() then gives.
  poly_value call_unchecked(poly_callback callback, void* data);
  [[nodiscard]] std::optional<CallbackException>& pending() const {
    return state_.callback_exception();
  }

  // The object of a returned handle: null for 0, a failure for a handle that names nothing.
  [[nodiscard]] ObjectRef resolve(poly_value result) const;

 private:
  IsolateThread& thread_;
  ThreadLocalState& state_;
  int32_t frame_;
  std::vector<int64_t> arguments_;
};

}  // namespace scriptrunner

#endif  // SCRIPT_ENGINE_NATIVE_CALL_H_
