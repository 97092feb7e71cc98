#include "script_engine/platform/recurring_callbacks.h"

#include <algorithm>

#include "script_engine/platform/host_exception.h"
#include "script_engine/platform/v8_context_state.h"

namespace scriptrunner::platform {
namespace {

// The timer never wakes more often than this, whatever the intervals.
constexpr std::chrono::milliseconds kFinestInterval{1};

// `interval` after `now`; an interval beyond the clock's range never falls due (the sum would
// overflow).
std::chrono::steady_clock::time_point due_after(std::chrono::steady_clock::time_point now,
                                                std::chrono::nanoseconds interval) {
  const auto latest = std::chrono::steady_clock::time_point::max();
  return interval >= latest - now ? latest : now + interval;
}

// Stops the running script of `state` so that its call fails with `message`.
void stop_script(ContextState& state, v8::Isolate* isolate, const std::string& message) {
  {
    std::lock_guard lock(state.mutex);
    if (state.termination == Termination::kNone) {
      state.termination = Termination::kHostException;
      state.termination_message = message;
    }
  }
  isolate->TerminateExecution();
}

// Runs on the thread whose script the engine interrupted.
void run_due_task(v8::Isolate* isolate, void*) {
  ContextState& state = ContextState::of(isolate);
  std::shared_ptr<RecurringTask> task = state.settings.services->recurring.take_due_task();
  if (!task) return;
  {
    // A script that is being stopped runs no further callbacks: the engine may hand out
    // interrupts queued behind the one that stopped it before the stop takes effect.
    std::lock_guard lock(state.mutex);
    if (state.termination != Termination::kNone) return;
  }
  try {
    task->run();
  } catch (const std::exception& failure) {
    stop_script(state, isolate, failure.what());
  }
}

}  // namespace

void RecurringCallbacks::set(std::thread::id owner, std::chrono::nanoseconds interval,
                             std::shared_ptr<RecurringTask> task) {
  std::lock_guard lock(mutex_);
  if (stopped_) return;
  const auto now = std::chrono::steady_clock::now();
  registrations_[owner] = {interval, std::move(task), due_after(now, interval), false};
  registration_count_.store(registrations_.size());
  if (!timer_.joinable()) {
    timer_ = std::jthread([this](const std::stop_token& stop) { run_timer(stop); });
  }
  changed_.notify_all();
}

void RecurringCallbacks::remove(std::thread::id owner) {
  std::lock_guard lock(mutex_);
  registrations_.erase(owner);
  registration_count_.store(registrations_.size());
}

void RecurringCallbacks::stop() {
  std::jthread timer;
  {
    std::lock_guard lock(mutex_);
    stopped_ = true;
    registrations_.clear();
    registration_count_.store(0);
    timer = std::move(timer_);
  }
  // Joined on leaving the scope; the stop request wakes the timer.
}

RecurringCallbacks::EnteredShard& RecurringCallbacks::shard_of(std::thread::id thread) {
  return entered_[std::hash<std::thread::id>{}(thread) % kEnteredShards];
}

void RecurringCallbacks::entered(std::thread::id thread, ContextState* context) {
  EnteredShard& shard = shard_of(thread);
  std::lock_guard lock(shard.mutex);
  shard.entries.emplace_back(thread, context);
}

void RecurringCallbacks::left(std::thread::id thread, ContextState* context) {
  // A thread's registration is made on that thread, so without any registration there is
  // nothing of this thread's to reset.
  if (registration_count_.load() > 0) {
    std::lock_guard lock(mutex_);
    // An interrupt requested in the context the thread leaves may never run: the next one is
    // requested wherever the thread runs a script next.
    if (const auto registration = registrations_.find(thread);
        registration != registrations_.end()) {
      registration->second.requested = false;
    }
  }
  EnteredShard& shard = shard_of(thread);
  std::lock_guard lock(shard.mutex);
  const auto entry = std::make_pair(thread, context);
  if (const auto last = std::find(shard.entries.rbegin(), shard.entries.rend(), entry);
      last != shard.entries.rend()) {
    shard.entries.erase(std::next(last).base());
  }
}

std::shared_ptr<RecurringTask> RecurringCallbacks::take_due_task() {
  std::lock_guard lock(mutex_);
  const auto found = registrations_.find(std::this_thread::get_id());
  if (found == registrations_.end() || !found->second.requested) return nullptr;
  found->second.requested = false;
  return found->second.task;
}

void RecurringCallbacks::run_timer(const std::stop_token& stop) {
  std::unique_lock lock(mutex_);
  while (!stop.stop_requested()) {
    const auto now = std::chrono::steady_clock::now();
    auto next = now + std::chrono::hours(1);
    for (auto& [owner, registration] : registrations_) {
      if (registration.next_due <= now) {
        if (!registration.requested) request(owner, registration);
        registration.next_due = due_after(
            now, std::max<std::chrono::nanoseconds>(registration.interval, kFinestInterval));
      }
      next = std::min(next, registration.next_due);
    }
    changed_.wait_until(lock, stop, next, [] { return false; });
  }
}

void RecurringCallbacks::request(std::thread::id owner, Registration& registration) {
  // Held until the interrupt is requested: the owner cannot leave the context meanwhile.
  EnteredShard& shard = shard_of(owner);
  std::lock_guard shard_lock(shard.mutex);
  const auto found = std::find_if(shard.entries.rbegin(), shard.entries.rend(),
                                  [&](const auto& entry) { return entry.first == owner; });
  if (found == shard.entries.rend()) return;  // in native code: nothing to interrupt
  ContextState* context = found->second;
  std::lock_guard context_lock(context->mutex);
  if (context->isolate == nullptr || context->depth == 0) return;
  context->isolate->RequestInterrupt(run_due_task, nullptr);
  registration.requested = true;
}

}  // namespace scriptrunner::platform
