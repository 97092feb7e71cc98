/*
 * Hands statements from calling threads to the one thread that runs them and brings the results
 * back. execute() records the call, queues the statement and waits; the running thread loops on
 * take_statement(), then reports through queue_result() and statement_evaluated(). Call ids tie
 * statements, results and callbacks together, so what a timed-out call leaves behind is not taken
 * for part of the next one. The state shared by both sides is guarded by m_state_mutex, and
 * m_state_changed announces its changes. Stopped is final.
 */
#include "script_runner_call_channel.h"

#include <algorithm>
#include <limits>
#include <stdexcept>
#include <utility>

#include "router/harness/logging.h"
#include "router/harness/scoped_callback.h"
#include "script_runner_errors.h"

namespace script_runner {

namespace {

constexpr const char* k_domain = "script_runner_plugin";
// The call id of the result that wakes a caller when the context stops.
constexpr std::uint64_t k_stopped_call = std::numeric_limits<std::uint64_t>::max();

}  // namespace

CallChannel::CallChannel(std::chrono::milliseconds grace_period) : m_grace_period(grace_period) {}

std::string CallChannel::execute(const std::string& statement,
                                 std::optional<std::chrono::milliseconds> timeout,
                                 ResultType result_type, const GlobalCallbacks& callbacks) {
  // Calls run one at a time. The time spent waiting here does not count towards the timeout, whose
  // deadline is set only in wait_for_result.
  std::lock_guard call_lock(m_call_mutex);
  std::uint64_t call_id = 0;
  {
    std::lock_guard lock(m_state_mutex);
    if (!m_state_reported || m_state == ProcessingState::Stopped) {
      throw std::runtime_error(k_context_not_running);
    }
    call_id = ++m_last_call_id;
    m_waiting_call = call_id;
    // The id stored with the callbacks keeps an abandoned statement that is still running from
    // using those of a later call.
    m_callbacks = RecordedCallbacks{call_id, callbacks};
  }
  ProcessingState exit_state = ProcessingState::Idle;
  // Runs finish_call on every way out, exceptions included. It reads exit_state by reference, so
  // the paths below set it before they throw.
  quarn_harness::ScopedCallback exit([this, &exit_state] { finish_call(exit_state); });

  // The call must be registered before this push, or take_statement could find no caller waiting
  // for the id and drop the statement.
  m_input.push(Code{statement, result_type, call_id});
  Result result;
  if (!wait_for_result(call_id, timeout, result)) {
    exit_state = ProcessingState::Abandoned;
    if (callbacks.timeout_notification) callbacks.timeout_notification();
    throw TimeoutError();
  }
  if (result.call_id == k_stopped_call) {
    exit_state = ProcessingState::Stopped;
    throw std::runtime_error(k_context_not_running);
  }
  switch (result.state.value_or(ResultState::Error)) {
    case ResultState::Ok:
      return result.data.value_or("");
    case ResultState::Error:
      throw std::runtime_error(result.data.value_or(""));
    case ResultState::ResourceExhausted:
      exit_state = ProcessingState::Stopped;
      throw MemoryError(result.data.value_or(""));
  }
  throw std::logic_error("unknown result state");
}

bool CallChannel::wait_for_result(std::uint64_t call_id,
                                  std::optional<std::chrono::milliseconds> timeout,
                                  Result& result) {
  // The deadline is fixed once, so skipped results do not extend the wait: with 100 ms, a stale
  // result after 40 ms leaves 60. Without a timeout it is not used.
  const auto deadline = std::chrono::steady_clock::now() + timeout.value_or(
                                                               std::chrono::milliseconds::zero());
  for (;;) {
    if (timeout) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      if (!m_results.try_pop(result, std::max(left, std::chrono::milliseconds::zero()))) {
        return false;
      }
    } else {
      result = m_results.pop();
    }
    if (result.call_id == call_id || result.call_id == k_stopped_call) {
      m_answered_call = call_id;
      return true;
    }
    // A failing call's second result is expected; another call's result was abandoned.
    if (result.call_id != m_answered_call) {
      quarn_harness::logging::log_error(k_domain, "Releasing stalled result... %s",
                                        result.data ? result.data->c_str() : "-");
    }
  }
}

void CallChannel::finish_call(ProcessingState exit_state) {
  std::lock_guard lock(m_state_mutex);
  m_callbacks.reset();
  m_waiting_call = 0;
  set_state(exit_state);
}

// Callers hold m_state_mutex. Once the state is Stopped, a later Idle or Abandoned has no effect.
void CallChannel::set_state(ProcessingState state) {
  if (m_state != ProcessingState::Stopped) m_state = state;
  m_state_reported = true;
  m_state_changed.notify_all();
}

// A requested stop counts as not busy, so that waiters are released at once. An abandoned call
// stays busy until its statement has ended.
bool CallChannel::busy() const {
  if (m_stop_requested) return false;
  return m_state == ProcessingState::Processing ||
         (m_state == ProcessingState::Abandoned && !m_statement_ended);
}

bool CallChannel::wait_for_idle() {
  std::unique_lock lock(m_state_mutex);
  m_state_changed.wait_for(lock, m_grace_period, [this] { return !busy(); });
  if (busy() || m_stop_requested) return false;
  idle_if_abandoned_ended();
  return m_state == ProcessingState::Idle;
}

void CallChannel::idle_if_abandoned_ended() {
  if (m_state == ProcessingState::Abandoned && !m_stop_requested && !busy()) {
    set_state(ProcessingState::Idle);
  }
}

bool CallChannel::is_idle() {
  std::lock_guard lock(m_state_mutex);
  return m_state == ProcessingState::Idle;
}

// Unlike busy(), this ignores a requested stop and still reports a statement that is running.
bool CallChannel::is_busy() {
  std::lock_guard lock(m_state_mutex);
  return m_state == ProcessingState::Processing ||
         (m_state == ProcessingState::Abandoned && !m_statement_ended);
}

void CallChannel::set_processing_state(ProcessingState state) {
  std::lock_guard lock(m_state_mutex);
  set_state(state);
}

void CallChannel::report_setup(bool succeeded) {
  set_processing_state(succeeded ? ProcessingState::Idle : ProcessingState::Stopped);
}

bool CallChannel::wait_for_setup() {
  std::unique_lock lock(m_state_mutex);
  // The predicate also covers a report made before the wait began. There is no time limit.
  m_state_changed.wait(lock, [this] { return m_state_reported; });
  return m_state != ProcessingState::Stopped;
}

std::optional<Code> CallChannel::take_statement() {
  for (;;) {
    {
      // An abandoned call whose statement has ended leaves the context idle at once.
      std::lock_guard lock(m_state_mutex);
      idle_if_abandoned_ended();
    }
    auto item = m_input.pop();
    // The caller of the last call may still be finishing it. Waiting here rather than before
    // the pop wakes this thread once per call instead of twice.
    (void)wait_for_idle();
    std::unique_lock lock(m_state_mutex);
    if (std::holds_alternative<std::monostate>(item)) {
      set_state(ProcessingState::Stopped);
      m_statement_ended = true;
      // The lock is released before the push, so the woken caller does not run into it in
      // finish_call.
      lock.unlock();
      m_results.push(Result{std::nullopt, std::nullopt, k_stopped_call});
      return std::nullopt;
    }
    Code code = std::get<Code>(std::move(item));
    // Its caller gave up before it started: nobody wants its result or its effects.
    if (code.call_id != m_waiting_call) continue;
    // The flags of the previous statement are cleared under the same lock that sets Processing, so
    // no other thread sees the new state with old flags.
    m_running_call = code.call_id;
    m_evaluated = false;
    m_result_queued = false;
    m_statement_ended = false;
    set_state(ProcessingState::Processing);
    return code;
  }
}

// A statement ends when it has been evaluated and its result queued, in either order. Whichever
// report comes second gets true, once per statement: if the result is queued first, queue_result
// returns false and statement_evaluated returns true.
bool CallChannel::end_statement_if_done() {
  if (m_statement_ended || !m_evaluated || !m_result_queued) return false;
  m_statement_ended = true;
  m_state_changed.notify_all();
  return true;
}

bool CallChannel::queue_result(ResultState state, std::string text) {
  std::uint64_t call_id = 0;
  {
    std::lock_guard lock(m_state_mutex);
    call_id = m_running_call;
  }
  m_results.push(Result{state, std::move(text), call_id});
  // request_stop locks m_state_mutex itself, so it is called between the two locked sections.
  if (state == ResultState::ResourceExhausted) request_stop();
  std::lock_guard lock(m_state_mutex);
  m_result_queued = true;
  return end_statement_if_done();
}

bool CallChannel::statement_evaluated() {
  std::lock_guard lock(m_state_mutex);
  m_evaluated = true;
  return end_statement_if_done();
}

std::optional<GlobalCallbacks> CallChannel::callbacks() {
  std::lock_guard lock(m_state_mutex);
  // If call 4 was abandoned but still runs while call 5 waits, the recorded id is 5 and the
  // running one 4, so the statement gets no callbacks.
  if (!m_callbacks || m_callbacks->call_id != m_running_call) return std::nullopt;
  return m_callbacks->callbacks;
}

bool CallChannel::stop_requested() {
  std::lock_guard lock(m_state_mutex);
  return m_stop_requested;
}

void CallChannel::request_stop() {
  {
    std::lock_guard lock(m_state_mutex);
    m_stop_requested = true;
    m_state_changed.notify_all();
  }
  // The flag is set before this push, so the thread that the empty item wakes from its pop already
  // sees the stop.
  m_input.push(std::monostate{});
}

}  // namespace script_runner
