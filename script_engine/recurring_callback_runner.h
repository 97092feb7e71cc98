// RecurringCallbackRunner: one run of a thread's recurring callback, with the thread's handle
// table frozen, and an exception the callback threw raised into the script it interrupted.
#ifndef SCRIPT_ENGINE_RECURRING_CALLBACK_RUNNER_H_
#define SCRIPT_ENGINE_RECURRING_CALLBACK_RUNNER_H_

#include <cstdint>

#include "script_engine/platform/recurring_callbacks.h"
#include "script_engine/platform_names.h"
#include "scriptrunner/poly_api.h"

namespace scriptrunner {

class RecurringCallbackRunner : public platform::RecurringTask {
 public:
  // `info` is the global handle of the callback's information (no arguments, the data).
  RecurringCallbackRunner(IsolateThread& thread, poly_callback callback, poly_callback_info info)
      : thread_(thread), callback_(callback), info_(info) {}

  void run() override;

 private:
  IsolateThread& thread_;
  poly_callback callback_;
  poly_callback_info info_;
};

}  // namespace scriptrunner

#endif  // SCRIPT_ENGINE_RECURRING_CALLBACK_RUNNER_H_
