/*
 * Keeps track of an isolate's contexts and closes them, either one at a time on the closer thread
 * or together at shutdown. A context given to request_close waits in a single slot until the
 * closer's next wake-up. The context list holds weak references, so being registered keeps no
 * context alive. The list, the slot and the closer thread each have a mutex of their own.
 */
#include "script_engine/platform/isolate.h"

#include <algorithm>
#include <chrono>

#include "script_engine/platform/isolate_thread.h"
#include "script_engine/platform/script_context.h"
#include "script_engine/platform/signal_hooks.h"

namespace scriptrunner::platform {
namespace {

constexpr std::chrono::milliseconds kCloserPeriod{200};

}  // namespace

Isolate::~Isolate() = default;

void Isolate::register_context(const std::shared_ptr<ScriptContext>& context) {
  std::lock_guard lock(contexts_mutex_);
  std::erase_if(contexts_, [](const auto& entry) { return entry.expired(); });
  contexts_.push_back(context);
}

void Isolate::for_each_context(const std::function<void(ScriptContext&)>& visit) {
  // Strong references are gathered under the lock and visited after it is released, so visit can
  // call register_context without deadlock.
  std::vector<std::shared_ptr<ScriptContext>> live;
  {
    std::lock_guard lock(contexts_mutex_);
    for (const auto& entry : contexts_) {
      if (auto context = entry.lock()) live.push_back(std::move(context));
    }
  }
  for (const auto& context : live) visit(*context);
}

void Isolate::initialize_runtime(const std::function<void()>& hooks) {
  Initialization expected = Initialization::kNone;
  if (!initialization_.compare_exchange_strong(expected, Initialization::kInProgress)) {
    // The failed exchange has put the state it found into expected.
    if (expected == Initialization::kDone) return;
    services_->log.write("Fatal error: Only one thread can call the initialization\n");
    services_->log.fatal_exit();
  }
  {
    std::lock_guard lock(closer_mutex_);
    closer_ = std::jthread([this](const std::stop_token& stop) { close_pending_contexts(stop); });
  }
  hooks();
  initialization_.store(Initialization::kDone);
}

void Isolate::close_pending_contexts(const std::stop_token& stop) {
  std::unique_lock lock(closer_mutex_);
  // The predicate is false throughout, so each wait ends by timeout or stop request; the second
  // test tells the two apart.
  while (!closer_wake_.wait_for(lock, stop, kCloserPeriod, [] { return false; }) &&
         !stop.stop_requested()) {
    std::shared_ptr<ScriptContext> context = take_close_request();
    if (!context) continue;
    lock.unlock();
    try {
      context->close(true);
    } catch (const std::exception&) {
      // A failed close leaves the context to its owner; the closer goes on.
    }
    context.reset();
    lock.lock();
  }
}

bool Isolate::request_close(std::shared_ptr<ScriptContext> context) {
  std::lock_guard lock(pending_close_mutex_);
  if (pending_close_) return false;
  pending_close_ = std::move(context);
  return true;
}

std::shared_ptr<ScriptContext> Isolate::take_close_request() {
  std::lock_guard lock(pending_close_mutex_);
  // Moving from a shared_ptr leaves it null, which frees the slot.
  return std::move(pending_close_);
}

void Isolate::shut_down(const std::vector<std::shared_ptr<IsolateThread>>& detached) {
  // The runtime's threads stop first: nothing of theirs runs once teardown goes on.
  services_->recurring.stop();
  forget_crash_log(&services_->log);
  {
    // Destroyed at the end of this block, which requests the stop and joins. The join happens
    // without closer_mutex_, because the closer has to take that mutex again to leave its wait.
    std::jthread closer;
    {
      std::lock_guard lock(closer_mutex_);
      closer = std::move(closer_);
    }
  }
  for (const auto& thread : detached) thread->release_local_state();
  object_handles_.clear();
  std::shared_ptr<ScriptContext> queued = take_close_request();
  queued.reset();

  // Whatever still holds a context (a value kept elsewhere, an engine), its engine instance
  // ends with the isolate.
  std::vector<std::weak_ptr<ScriptContext>> contexts;
  {
    std::lock_guard lock(contexts_mutex_);
    contexts.swap(contexts_);
  }
  for (const auto& entry : contexts) {
    if (auto context = entry.lock()) context->close(true);
  }
  // The clean-up of everything released above runs before teardown returns; nothing runs
  // after it.
  cleaner_->stop();
}

}  // namespace scriptrunner::platform
