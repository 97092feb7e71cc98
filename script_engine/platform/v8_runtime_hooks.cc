// What every engine instance reports to its isolate's runtime services: fatal errors and
// out-of-memory reports (the fatal path), a heap that nears its limit (the running script is
// stopped instead of the process), and garbage collections (the heap counters).
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "script_engine/platform/isolate_thread.h"
#include "script_engine/platform/v8_context_state.h"

namespace scriptrunner::platform {
namespace {

// What a context that ran out of heap gets on top of its limit, so that its script can unwind.
constexpr size_t kUnwindingHeapBytes = size_t{32} << 20;

[[noreturn]] void fatal(const std::string& report) {
  v8::Isolate* isolate = v8::Isolate::GetCurrent();
  if (isolate == nullptr || isolate->GetData(0) == nullptr) {
    std::fwrite(report.data(), 1, report.size(), stderr);
    std::fflush(stderr);
    _exit(kFatalExitStatus);
  }
  const RuntimeLog& log = ContextState::of(isolate).settings.services->log;
  log.write(report);
  log.flush();
  log.fatal_exit(IsolateThread::current());
}

void on_fatal_error(const char* location, const char* message) {
  fatal(std::string("Fatal error in ") + (location != nullptr ? location : "the script engine") +
        ": " + (message != nullptr ? message : "") + "\n");
}

void on_out_of_memory(const char* location, bool is_heap_oom) {
  fatal(std::string("Out of memory in ") + (location != nullptr ? location : "the script engine") +
        (is_heap_oom ? " (script heap)" : " (process)") + "\n");
}

size_t on_near_heap_limit(void* data, size_t current_limit, size_t /*initial_limit*/) {
  auto& state = *static_cast<ContextState*>(data);
  {
    std::lock_guard lock(state.mutex);
    state.exhausted = true;
    state.termination = Termination::kResourceExhausted;
    state.isolate->TerminateExecution();
  }
  state.settings.services->log.write(
      "Garbage-collected heap size exceeded: the running script of a context is stopped and "
      "the context closed.\n");
  return current_limit + std::max(kUnwindingHeapBytes, current_limit / 2);
}

void on_gc_prologue(v8::Isolate*, v8::GCType, v8::GCCallbackFlags, void* data) {
  static_cast<ContextState*>(data)->settings.services->counters.collection_started();
}

void on_gc_epilogue(v8::Isolate* isolate, v8::GCType, v8::GCCallbackFlags, void* data) {
  auto& state = *static_cast<ContextState*>(data);
  report_heap_usage(isolate, state);
  state.settings.services->counters.collection_finished();
}

}  // namespace

RuntimeServices::RuntimeServices(const HeapOptions& heap)
    : counters(static_cast<int64_t>(heap_constraints(heap).max_young_generation_size_in_bytes()),
               static_cast<int64_t>(heap_constraints(heap).max_old_generation_size_in_bytes())) {}

void install_runtime_hooks(v8::Isolate* isolate, ContextState& state) {
  isolate->SetFatalErrorHandler(on_fatal_error);
  isolate->SetOOMErrorHandler(on_out_of_memory);
  isolate->AddNearHeapLimitCallback(on_near_heap_limit, &state);
  isolate->AddGCPrologueCallback(on_gc_prologue, &state);
  isolate->AddGCEpilogueCallback(on_gc_epilogue, &state);
}

void report_heap_usage(v8::Isolate* isolate, ContextState& state, bool disposing) {
  int64_t young = 0;
  int64_t old = 0;
  if (!disposing) {
    for (size_t i = 0; i < isolate->NumberOfHeapSpaces(); ++i) {
      v8::HeapSpaceStatistics space;
      if (!isolate->GetHeapSpaceStatistics(&space, i)) continue;
      const bool is_young = std::strcmp(space.space_name(), "new_space") == 0 ||
                            std::strcmp(space.space_name(), "new_large_object_space") == 0;
      (is_young ? young : old) += static_cast<int64_t>(space.space_used_size());
    }
  }
  state.settings.services->counters.add_usage(young - state.reported_young_bytes,
                                              old - state.reported_old_bytes);
  state.reported_young_bytes = young;
  state.reported_old_bytes = old;
}

void ScriptContext::collect_garbage() {
  ContextState& state = *state_;
  v8::Isolate* isolate = nullptr;
  {
    std::lock_guard lock(state.mutex);
    if (state.closed || state.isolate == nullptr) return;
    isolate = state.isolate;
    if (state.depth > 0 && state.active_thread != std::this_thread::get_id()) {
      // Never wait for another thread's script: the engine collects at its next chance.
      isolate->MemoryPressureNotification(v8::MemoryPressureLevel::kCritical);
      return;
    }
    ++state.users;
  }
  {
    v8::Locker locker(isolate);
    v8::Isolate::Scope isolate_scope(isolate);
    // Values released on other threads let go of what they held first.
    std::vector<ValueCell*> released;
    {
      std::lock_guard lock(state.mutex);
      released.swap(state.pending_release);
    }
    for (ValueCell* cell : released) delete cell;
    isolate->LowMemoryNotification();
  }
  std::lock_guard lock(state.mutex);
  --state.users;
  state.idle.notify_all();
}

}  // namespace scriptrunner::platform
