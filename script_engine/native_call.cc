/*
 * Runs one native callback inside its own handle frame, which lives as long as the NativeCall
 * object. Arguments must be added before the call, because the callback info is built from the
 * handles collected so far.
 */
#include "script_engine/native_call.h"

#include <memory>

#include "script_engine/callback_info.h"
#include "script_engine/handle_access.h"

namespace scriptrunner {

NativeCall::NativeCall(IsolateThread& thread)
    : thread_(thread),
      state_(local_state(thread)),
      frame_(state_.handles().push_frame(PolyglotThreadLocalHandles::kFrameCapacity)) {}

NativeCall::~NativeCall() {
  // After call_unchecked an exception may still be pending; clearing it here keeps it from
  // surfacing in a later call.
  state_.callback_exception().reset();
  auto& handles = state_.handles();
  // A callback that closed more scopes than it opened has closed this frame already.
  if (handles.frame_count() >= frame_) handles.pop_frames_including(frame_);
}

void NativeCall::add_argument(ObjectRef argument) {
  arguments_.push_back(state_.handles().create(std::move(argument)));
}

poly_value NativeCall::call_unchecked(poly_callback callback, void* data) {
  auto info = std::make_shared<CallbackInfo>(arguments_, data);
  // The info takes a handle too, so two arguments use three.
  const poly_callback_info info_handle = to_handle(state_.handles().create(std::move(info)));
  return callback(thread_.handle(), info_handle);
}

poly_value NativeCall::call(poly_callback callback, void* data) {
  const poly_value result = call_unchecked(callback, data);
  raise_callback_exception(pending());
  return result;
}

ObjectRef NativeCall::resolve(poly_value result) const { return fetch_handle(thread_, result); }

}  // namespace scriptrunner
