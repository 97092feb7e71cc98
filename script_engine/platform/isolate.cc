#include "script_engine/platform/isolate.h"

#include <algorithm>

#include "script_engine/platform/isolate_thread.h"
#include "script_engine/platform/script_context.h"

namespace scriptrunner::platform {

Isolate::~Isolate() = default;

void Isolate::register_context(const std::shared_ptr<ScriptContext>& context) {
  std::lock_guard lock(contexts_mutex_);
  std::erase_if(contexts_, [](const auto& entry) { return entry.expired(); });
  contexts_.push_back(context);
}

bool Isolate::request_close(std::shared_ptr<ScriptContext> context) {
  std::lock_guard lock(pending_close_mutex_);
  if (pending_close_) return false;
  pending_close_ = std::move(context);
  return true;
}

std::shared_ptr<ScriptContext> Isolate::take_close_request() {
  std::lock_guard lock(pending_close_mutex_);
  return std::move(pending_close_);
}

void Isolate::shut_down(const std::vector<std::shared_ptr<IsolateThread>>& detached) {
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
}

}  // namespace scriptrunner::platform
