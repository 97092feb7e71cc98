/*
 * Creates engines from validated settings and closes them together with their contexts. An engine
 * tracks its contexts by weak references under a mutex, so it does not keep them alive. Closing
 * promotes those references to shared pointers, marks the engine closed and only then closes the
 * contexts.
 */
#include "script_engine/engine.h"

#include <algorithm>

namespace scriptrunner {

std::shared_ptr<Engine> Engine::build(const EngineSettings& settings) {
  check_options(settings.options);
  auto languages = resolve_languages(settings.permitted_languages);
  return std::shared_ptr<Engine>(new Engine(settings, std::move(languages)));
}

void Engine::register_context(const std::shared_ptr<platform::ScriptContext>& context) {
  std::lock_guard lock(mutex_);
  if (closed_) fail(FailureKind::kIllegalState, "The engine is already closed.");
  // Without this sweep the list would grow with each context ever built on a long-lived engine.
  std::erase_if(contexts_, [](const auto& entry) { return entry.expired(); });
  contexts_.push_back(context);
}

void Engine::close(bool cancel_if_executing) {
  std::vector<std::shared_ptr<platform::ScriptContext>> contexts;
  {
    std::lock_guard lock(mutex_);
    for (const auto& entry : contexts_) {
      if (auto context = entry.lock()) contexts.push_back(std::move(context));
    }
    if (!cancel_if_executing) {
      for (const auto& context : contexts) {
        if (context->is_executing()) {
          fail(FailureKind::kIllegalState,
               "One of the context instances is currently executing. Set cancelIfExecuting to "
               "true to stop the execution on this thread.");
        }
      }
    }
    closed_ = true;
    contexts_.clear();
  }
  // Runs after the mutex is released, so a slow close does not hold up register_context, which
  // already sees the closed flag.
  for (const auto& context : contexts) context->close(true);
}

}  // namespace scriptrunner
