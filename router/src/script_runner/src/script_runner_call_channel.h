// CallChannel: the crossing between the callers of execute and a JavaScript context's run
// thread ("Jit-Run"): the input and result queues, the processing state, and the call that
// is running with its callbacks.
//
// Every call gets an id; its statement and every result made while it runs carry it, and a
// caller takes only the first result of its own call. So the second result of a failing
// call, or the late result of a call that timed out, never reaches another caller. A
// statement whose caller gave up before it started is not run.
//
// A call's statement has ended once its evaluation has returned and its first result has
// been queued, or once the context has stopped. A context whose caller gave up counts as
// busy until then. A stopped context is never idle again and refuses new calls.
//
// Threads: any number of callers (one call at a time; later calls wait for the earlier
// one), the run thread, and the pool's dispose thread (wait_for_idle, is_idle). The state
// mutex is taken alone; callbacks are copied out under it and called outside it.

#ifndef ROUTER_SRC_SCRIPT_RUNNER_SRC_SCRIPT_RUNNER_CALL_CHANNEL_H_
#define ROUTER_SRC_SCRIPT_RUNNER_SRC_SCRIPT_RUNNER_CALL_CHANNEL_H_

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <variant>

#include "router/harness/waiting_queue.h"
#include "script_runner_interface.h"
#include "script_runner_processing_state.h"
#include "script_runner_queue_items.h"

namespace script_runner {

inline constexpr const char* k_context_not_running = "The JavaScript context is not running";

class CallChannel {
 public:
  static constexpr std::chrono::milliseconds k_default_grace_period{5000};

  // `grace_period`: how long wait_for_idle waits for a busy context.
  explicit CallChannel(std::chrono::milliseconds grace_period = k_default_grace_period);
  CallChannel(const CallChannel&) = delete;
  CallChannel& operator=(const CallChannel&) = delete;

  // Callers.

  // Queues the statement and waits for its result, at most `timeout` (without a limit
  // when empty). Gives an Ok result's text; throws std::runtime_error with an Error
  // result's text, MemoryError with a ResourceExhausted one (the context then stops),
  // TimeoutError after calling the timeout notification, and std::runtime_error
  // k_context_not_running when the context is not running or stops meanwhile.
  std::string execute(const std::string& statement,
                      std::optional<std::chrono::milliseconds> timeout, ResultType result_type,
                      const GlobalCallbacks& callbacks);
  // Waits up to the grace period while busy; true when the context is then idle (an
  // abandoned context whose statement has ended becomes idle).
  bool wait_for_idle();
  [[nodiscard]] bool is_idle();
  // Runs a statement, or was abandoned while its statement still runs.
  [[nodiscard]] bool is_busy();
  // Has no effect on a stopped context.
  void set_processing_state(ProcessingState state);

  // The run thread.

  // Reports the end of the context's setup; a failed setup stops the context.
  void report_setup(bool succeeded);
  // Waits for report_setup; true when the setup succeeded.
  bool wait_for_setup();
  // The next statement to run, once the context is idle or the grace period has passed;
  // empty for a stop request, after which the context is stopped.
  std::optional<Code> take_statement();
  // Queues a result of the running (or last run) call; a ResourceExhausted one also
  // queues a stop request. True when this ended the call's statement.
  bool queue_result(ResultState state, std::string text);
  // The evaluation of the running statement has returned. True when this ended it.
  bool statement_evaluated();
  // The callbacks of the running call, while its caller waits.
  [[nodiscard]] std::optional<GlobalCallbacks> callbacks();

  // Any thread: asks the run thread to stop after its current statement.
  void request_stop();
  [[nodiscard]] bool stop_requested();

 private:
  struct RecordedCallbacks {
    std::uint64_t call_id;
    GlobalCallbacks callbacks;
  };

  // With the state mutex held.
  void set_state(ProcessingState state);
  [[nodiscard]] bool busy() const;
  bool end_statement_if_done();
  // An abandoned call whose statement has ended (and no stop pending) makes the context idle.
  void idle_if_abandoned_ended();

  // Waits for the first result of `call_id`, dropping those of other calls.
  bool wait_for_result(std::uint64_t call_id, std::optional<std::chrono::milliseconds> timeout,
                       Result& result);
  void finish_call(ProcessingState exit_state);

  const std::chrono::milliseconds m_grace_period;
  std::mutex m_call_mutex;  // one execute at a time
  std::uint64_t m_answered_call = 0;  // the last call that got its result; under m_call_mutex
  quarn_harness::WaitingQueueAdaptor<quarn_harness::MPSCQueueDV<std::variant<std::monostate, Code>>>
      m_input;
  quarn_harness::WaitingQueueAdaptor<quarn_harness::MPSCQueueDV<Result>> m_results;

  std::mutex m_state_mutex;
  std::condition_variable m_state_changed;
  ProcessingState m_state = ProcessingState::Idle;
  bool m_state_reported = false;
  bool m_stop_requested = false;
  std::uint64_t m_last_call_id = 0;
  std::uint64_t m_waiting_call = 0;  // the call whose caller waits; 0 for none
  std::uint64_t m_running_call = 0;  // the call whose statement runs or ran last
  bool m_evaluated = true;
  bool m_result_queued = true;
  bool m_statement_ended = true;
  std::optional<RecordedCallbacks> m_callbacks;
};

}  // namespace script_runner

#endif  // ROUTER_SRC_SCRIPT_RUNNER_SRC_SCRIPT_RUNNER_CALL_CHANNEL_H_
