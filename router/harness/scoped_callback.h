// Runs a function once when the scope that owns it is left, by any way out.

#ifndef ROUTER_HARNESS_SCOPED_CALLBACK_H_
#define ROUTER_HARNESS_SCOPED_CALLBACK_H_

#include <functional>
#include <utility>

namespace quarn_harness {

class ScopedCallback {
 public:
  explicit ScopedCallback(std::function<void()> callback) : callback_(std::move(callback)) {}
  ScopedCallback(const ScopedCallback&) = delete;
  ScopedCallback& operator=(const ScopedCallback&) = delete;

  // Runs the function (when it was not cancelled). A throwing function ends the process,
  // as for any destructor: callers pass functions that do not throw.
  ~ScopedCallback() {
    if (callback_) callback_();
  }

  void cancel() { callback_ = nullptr; }

 private:
  std::function<void()> callback_;
};

}  // namespace quarn_harness

#endif  // ROUTER_HARNESS_SCOPED_CALLBACK_H_
