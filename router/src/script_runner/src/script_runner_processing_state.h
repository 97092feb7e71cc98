// The processing state of a JavaScript context, as its run thread and the callers of
// execute see it.

#ifndef ROUTER_SRC_SCRIPT_RUNNER_SRC_SCRIPT_RUNNER_PROCESSING_STATE_H_
#define ROUTER_SRC_SCRIPT_RUNNER_SRC_SCRIPT_RUNNER_PROCESSING_STATE_H_

namespace script_runner {

enum class ProcessingState : int {
  Idle = 0,
  Processing = 1,
  Abandoned = 2,  // the caller gave up waiting for the statement's result
  Stopped = 3,    // the run thread has ended or is ending; never idle again
};

}  // namespace script_runner

#endif  // ROUTER_SRC_SCRIPT_RUNNER_SRC_SCRIPT_RUNNER_PROCESSING_STATE_H_
