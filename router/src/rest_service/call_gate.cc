/*
 * A pass counts itself in under the mutex unless closed_ is set, and close() sets closed_, then
 * sleeps until the last pass has counted itself out.
 */
#include "router/src/rest_service/call_gate.h"

namespace rest_service {

CallGate::Pass::Pass(CallGate& gate) : gate_(&gate) {
  std::lock_guard lock(gate.mutex_);
  if (gate.closed_) {
    gate_ = nullptr;
  } else {
    ++gate.inside_;
  }
}

CallGate::Pass::~Pass() {
  if (gate_ == nullptr) return;
  std::lock_guard lock(gate_->mutex_);
  if (--gate_->inside_ == 0) gate_->left_.notify_all();
}

void CallGate::close() {
  std::unique_lock lock(mutex_);
  closed_ = true;
  left_.wait(lock, [this] { return inside_ == 0; });
}

}  // namespace rest_service
