#include "script_engine/recurring_callback_runner.h"

#include <optional>
#include <utility>

#include "script_engine/platform/host_exception.h"
#include "script_engine/thread_local_state.h"

namespace scriptrunner {

void RecurringCallbackRunner::run() {
  ThreadLocalState& state = local_state(thread_);
  auto& handles = state.handles();
  const bool was_frozen = handles.frozen();
  handles.set_frozen(true);
  callback_(thread_.handle(), info_);
  handles.set_frozen(was_frozen);
  std::optional<CallbackException> pending = std::move(state.callback_exception());
  state.callback_exception().reset();
  // The engine cannot raise a catchable exception at an interrupt: the script stops, and the
  // call that ran it fails with the exception's message.
  if (pending) throw platform::HostException(pending->message);
}

}  // namespace scriptrunner
