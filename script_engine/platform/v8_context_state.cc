/*
 * Runs the life cycle of a context's V8 isolate: the first ContextEntry makes it, later and nested
 * entries share it, and closing, destruction or heap exhaustion disposes of it. An entry counts
 * itself in under the mutex, waits for the V8 lock without the mutex, then takes the mutex again
 * to see whether the context was closed meanwhile; leave() undoes these steps. Values handed out
 * live in linked cells, so disposal can empty them while handles remain. Script errors and stops
 * are gathered into a ScriptException and leave as ScriptFailure.
 */
#include "script_engine/platform/v8_context_state.h"

#include <algorithm>
#include <utility>

#include "script_engine/platform/failure.h"
#include "script_engine/platform/script_failure.h"

namespace scriptrunner::platform {
namespace {

// V8 cannot even set up a context in a few megabytes; smaller limits are raised to this.
constexpr uint64_t kMinimumHeapBytes = uint64_t{16} << 20;

// Posted tasks wait at most this long while calls come in; without calls they wait for the
// next one, as they always have.
constexpr std::chrono::milliseconds kTaskPumpInterval{1};

[[noreturn]] void throw_closed() {
  fail(FailureKind::kIllegalState, "The context is already closed.");
}

v8::Isolate* new_engine_instance(ContextState& state) {
  v8::Isolate::CreateParams params;
  params.array_buffer_allocator = array_buffer_allocator();
  params.constraints = heap_constraints(state.settings.heap);

  v8::Isolate* isolate = v8::Isolate::New(params);
  // ContextState::of reads this slot, so it is filled before any callback can run on the isolate.
  isolate->SetData(0, &state);
  install_runtime_hooks(isolate, state);
  // Promise jobs run at the end of each outermost call, on the thread that made it.
  isolate->SetMicrotasksPolicy(v8::MicrotasksPolicy::kExplicit);
  isolate->SetCaptureStackTraceForUncaughtExceptions(true, 64, v8::StackTrace::kDetailed);
  isolate->SetHostImportModuleDynamicallyCallback(import_module_dynamically);
  return isolate;
}

std::string termination_message(Termination termination) {
  switch (termination) {
    case Termination::kInterrupted:
      return "Script execution was interrupted.";
    case Termination::kCancelled:
      return "Script execution was cancelled.";
    case Termination::kResourceExhausted:
      return "Garbage-collected heap size exceeded.";
    // throw_caught takes a host exception's text from the state instead, and kNone means the
    // script ended without a recorded reason.
    case Termination::kHostException:
    case Termination::kNone:
      break;
  }
  return "Script execution was terminated.";
}

std::string optional_text(v8::Isolate* isolate, v8::Local<v8::String> text) {
  return text.IsEmpty() ? std::string() : utf8(isolate, text);
}

void describe(const ContextEntry& entry, v8::Local<v8::Value> thrown,
              v8::Local<v8::Message> message, ScriptException& exception) {
  v8::Isolate* isolate = entry.isolate();
  v8::Local<v8::Context> context = entry.context();
  std::optional<std::string> host_message = host_error_message(context, thrown);
  exception.host = host_message.has_value();
  exception.message = exception.host ? *host_message : display_text(context, thrown);

  v8::Local<v8::StackTrace> trace = v8::Exception::GetStackTrace(thrown);
  // A thrown string or number carries no stack trace of its own; the message can still have one,
  // because new_engine_instance turns on capturing for uncaught exceptions.
  if (trace.IsEmpty() && !message.IsEmpty()) trace = message->GetStackTrace();
  if (!trace.IsEmpty()) {
    for (int i = 0; i < trace->GetFrameCount(); ++i) {
      v8::Local<v8::StackFrame> frame = trace->GetFrame(isolate, static_cast<uint32_t>(i));
      exception.frames.push_back({optional_text(isolate, frame->GetFunctionName()),
                                  optional_text(isolate, frame->GetScriptName()),
                                  frame->GetLineNumber(), frame->GetColumn()});
    }
  }
  if (!message.IsEmpty()) {
    SourceLocation location;
    location.source = display_text(context, message->GetScriptResourceName());
    location.line = message->GetLineNumber(context).FromMaybe(0);
    // V8 counts columns from 0 and locations count from 1, so a failure at the first character
    // gives 1, as does an unknown column.
    location.column = message->GetStartColumn(context).FromMaybe(0) + 1;
    v8::Local<v8::String> line;
    if (message->GetSourceLine(context).ToLocal(&line)) location.source_line = utf8(isolate, line);
    exception.location = std::move(location);
  }
  // make_value takes the state's mutex through adopt, so describe must not be called with it held.
  if (!exception.host) exception.guest_object = make_value(entry, thrown);
}

// A syntax error's message names where the code failed, and shows the line with a caret
// under the failing column: "SyntaxError: <source>:<line>:<column> <text>".
void locate_syntax_error(ScriptException& exception) {
  constexpr std::string_view kPrefix = "SyntaxError: ";
  if (!exception.location || !exception.message || !exception.message->starts_with(kPrefix)) {
    return;
  }
  const SourceLocation& location = *exception.location;
  std::string text = std::string(kPrefix) + location.source + ":" + std::to_string(location.line) +
                     ":" + std::to_string(location.column) + " " +
                     exception.message->substr(kPrefix.size());
  if (!location.source_line.empty()) {
    text += "\n" + location.source_line + "\n" +
            std::string(static_cast<size_t>(std::max(location.column - 1, 0)), ' ') + "^";
  }
  exception.message = std::move(text);
}

[[noreturn]] void raise(std::shared_ptr<ScriptException> exception) {
  // Both texts are read before the throw, because the order in which arguments are evaluated is
  // unspecified and the pointer may be moved from first.
  std::string message = exception->message.value_or("null");
  std::string trace = exception->stack_trace_text();
  throw ScriptFailure(std::move(exception), std::move(message), std::move(trace));
}

}  // namespace

v8::ResourceConstraints heap_constraints(const HeapOptions& heap) {
  v8::ResourceConstraints constraints;
  if (heap.maximum_bytes) {
    // A maximum of 4 MiB is raised to 16 MiB, and an initial size of 32 MiB is then cut to the
    // same 16 MiB.
    const uint64_t maximum = std::max(*heap.maximum_bytes, kMinimumHeapBytes);
    const uint64_t initial = std::min(heap.initial_bytes.value_or(0), maximum);
    constraints.ConfigureDefaultsFromHeapSize(initial, maximum);
  } else if (heap.initial_bytes) {
    constraints.set_initial_old_generation_size_in_bytes(*heap.initial_bytes);
  }
  // Comes last because ConfigureDefaultsFromHeapSize works out a young generation size of its own,
  // which would replace this one.
  if (heap.young_bytes) constraints.set_max_young_generation_size_in_bytes(*heap.young_bytes);
  return constraints;
}

ContextState::ContextState(ContextSettings settings) : settings(std::move(settings)) {
  // An empty list is the sentinel linked to itself. Linking and unlinking then need no null
  // checks, and a null link is free to mean "not in the list".
  live_.previous = live_.next = &live_;
}

ContextState::~ContextState() { dispose(); }

ValueCell* ContextState::adopt(v8::Isolate* instance, v8::Local<v8::Value> value) {
  auto* cell = new ValueCell;
  cell->global.Reset(instance, value);
  std::lock_guard lock(mutex);
  cell->previous = live_.previous;
  cell->next = &live_;
  live_.previous->next = cell;
  live_.previous = cell;
  return cell;
}

void ContextState::release(ValueCell* cell) {
  std::unique_lock lock(mutex);
  if (cell->next == nullptr) {
    // Disposal has released the value already.
    lock.unlock();
    delete cell;
    return;
  }
  unlink(cell);
  // Read under the mutex, where dispose takes the pointer away, so an isolate that is non-null
  // here has not been disposed of yet.
  if (isolate != nullptr && v8::Locker::IsLocked(isolate)) {
    cell->global.Reset();
    lock.unlock();
    delete cell;
    return;
  }
  // Never wait for another thread's run: the owner releases it at its next entry.
  pending_release.push_back(cell);
}

void ContextState::unlink(ValueCell* cell) {
  cell->previous->next = cell->next;
  cell->next->previous = cell->previous;
  // release tests for the null link to learn that disposal has already emptied the cell.
  cell->previous = cell->next = nullptr;
}

void ContextState::close(bool cancel_if_executing) {
  {
    std::unique_lock lock(mutex);
    if (closed) return;
    if (depth > 0) {
      // Waiting here would deadlock: this thread's own entry keeps `users` above zero.
      if (active_thread == std::this_thread::get_id()) {
        fail(FailureKind::kIllegalState,
             "The context cannot be closed on a thread on which it is executing.");
      }
      if (!cancel_if_executing) {
        fail(FailureKind::kIllegalState,
             "The context is currently executing on another thread. Set cancelIfExecuting to "
             "true to stop the execution on this thread.");
      }
      // The reason is recorded along with the stop, so that throw_caught can report a
      // cancellation.
      termination = Termination::kCancelled;
      isolate->TerminateExecution();
    }
    // From now on new entries fail before they are counted and those waiting for the V8 lock fail
    // once they get it, so `users` can only fall.
    closed = true;
    idle.wait(lock, [&] { return users == 0; });
  }
  dispose();
}

void ContextState::dispose() {
  v8::Isolate* instance = nullptr;
  {
    std::lock_guard lock(mutex);
    closed = true;
    // The swap hands the instance to one caller; a later call, such as the destructor's after
    // close(), finds null and returns.
    std::swap(instance, isolate);
  }
  if (instance == nullptr) return;
  {
    v8::Locker locker(instance);
    v8::Isolate::Scope isolate_scope(instance);
    report_heap_usage(instance, *this, true);
    // Must precede the loop that empties the live cells, since it hands native objects to the
    // cells whose values wrap them.
    release_native_objects(instance);
    std::vector<ValueCell*> released;
    {
      std::lock_guard lock(mutex);
      // The cells are emptied but not deleted: handles still point to them, and release deletes
      // each one later.
      while (live_.next != &live_) {
        ValueCell* cell = live_.next;
        cell->global.Reset();
        unlink(cell);
      }
      // Done in the same hold of the mutex as the loop: a concurrent release either queued its
      // cell before this or finds it unlinked and deletes it itself.
      released.swap(pending_release);
    }
    // These cells still hold their globals, which deleting resets, so this needs the V8 lock.
    for (ValueCell* cell : released) delete cell;
    // The members below outlive the instance, so their handles are reset while it exists and is
    // locked. A new Global member needs its reset here too.
    anonymous_modules.clear();
    modules.clear();
    import_paths.clear();
    native_key.Reset();
    host_error_key.Reset();
    polyglot_bindings.Reset();
    host_buffer_template.Reset();
    array_proxy_handler.Reset();
    members_template.Reset();
    iterable_members_template.Reset();
    iterator_template.Reset();
    channel_template.Reset();
    context.Reset();
  }
  // V8 wants the isolate exited before Dispose, hence the end of the scope above, and the platform
  // told of the shutdown first.
  v8::platform::NotifyIsolateShutdown(&v8_platform(), instance);
  instance->Dispose();
}

ContextEntry::ContextEntry(ContextState& state) : state_(state) {
  {
    std::lock_guard lock(state.mutex);
    if (state.closed) throw_closed();
    // Made under the mutex, so two threads entering for the first time share one instance.
    if (state.isolate == nullptr) state.isolate = new_engine_instance(state);
    isolate_ = state.isolate;
    // Counted before waiting for the V8 lock, so that close() cannot dispose of the isolate under
    // a waiting thread.
    ++state.users;
  }
  locker_.emplace(isolate_);
  std::vector<ValueCell*> released;
  {
    std::lock_guard lock(state.mutex);
    if (state.closed) {
      // Closed while this thread waited for the lock.
      --state.users;
      state.idle.notify_all();
      throw_closed();
    }
    if (state.depth++ == 0) state.active_thread = std::this_thread::get_id();
    outermost_ = state.depth == 1;
    released.swap(state.pending_release);
  }
  isolate_scope_.emplace(isolate_);
  handle_scope_.emplace(isolate_);
  // Deleting resets the globals, which had to wait until this thread held the V8 lock and had
  // entered the isolate.
  for (ValueCell* cell : released) delete cell;
  try {
    if (state.context.IsEmpty()) {
      v8::Local<v8::Context> created = v8::Context::New(isolate_);
      if (created.IsEmpty()) fail(FailureKind::kOutOfMemory, "Cannot make a script context");
      v8::Context::Scope created_scope(created);
      // An interrupt can stop the setup; the next entry sets the context up again.
      if (!install_console(created) || !install_array_buffer_bridge(created)) {
        fail(FailureKind::kIllegalState, "The context could not be set up.");
      }
      state.context.Reset(isolate_, created);
      report_heap_usage(isolate_, state);
    }
    context_ = state.context.Get(isolate_);
    context_scope_.emplace(context_);
    // From here on the thread runs the caller's scripts: its recurring callback may interrupt
    // them (never the context's own setup).
    if (outermost_) {
      state.settings.services->recurring.entered(std::this_thread::get_id(), &state);
      // Set after entered() returns, so leave() reports the thread as gone only if it was reported
      // as running.
      running_ = true;
    }
  } catch (...) {
    // A constructor that throws gets no destructor call, so the depth, the user count and the
    // locks are undone here.
    leave();
    throw;
  }
}

ContextEntry::~ContextEntry() { leave(); }

void ContextEntry::leave() {
  context_scope_.reset();
  // Tasks the engine posted (finalisation, compilation) run on the thread that owns the lock.
  if (outermost_) {
    const auto now = std::chrono::steady_clock::now();
    // An outermost entry that pumps at 10 ms sets the next time to 11 ms, and those leaving before
    // then skip the loop.
    if (now >= state_.next_task_pump) {
      while (v8::platform::PumpMessageLoop(&v8_platform(), isolate_)) {
      }
      state_.next_task_pump = now + kTaskPumpInterval;
    }
  }
  handle_scope_.reset();
  if (running_) state_.settings.services->recurring.left(std::this_thread::get_id(), &state_);
  bool exhausted = false;
  {
    std::lock_guard lock(state_.mutex);
    // With two nested entries, the inner one takes the depth from 2 to 1 and renews a pending
    // stop; the outer one takes it to 0 and clears it.
    if (--state_.depth == 0) {
      // An engine instance that ran out of heap is not used again.
      exhausted = state_.exhausted;
      if (exhausted) state_.closed = true;
      state_.active_thread = {};
      // A stop request must never outlive the run it was meant for.
      if (state_.termination != Termination::kNone) {
        isolate_->CancelTerminateExecution();
        state_.termination = Termination::kNone;
      }
    } else if (state_.termination != Termination::kNone) {
      // A nested call caught the stop; the script frames around it must stop too.
      isolate_->TerminateExecution();
    }
    // A waiting close() may go on to dispose from here, but its Locker blocks until this thread
    // gives up the V8 lock below.
    --state_.users;
    state_.idle.notify_all();
  }
  // The isolate must be exited before its lock is released.
  isolate_scope_.reset();
  locker_.reset();
  // Runs after the V8 lock is released: waiting threads need that lock to notice the closing and
  // count themselves out, so waiting with it held would deadlock.
  if (exhausted) {
    {
      // Threads that waited for the lock see the context closed and leave.
      std::unique_lock lock(state_.mutex);
      state_.idle.wait(lock, [&] { return state_.users == 0; });
    }
    state_.dispose();
  }
}

std::shared_ptr<ScriptContext> ContextEntry::script_context() const { return state_.owner.lock(); }

void ContextEntry::run_microtasks() {
  // The policy is explicit, so jobs wait for this call; nested entries skip it to keep them from
  // running in the middle of the outer script.
  if (outermost_) isolate_->PerformMicrotaskCheckpoint();
}

bool ContextEntry::terminating() const { return isolate_->IsExecutionTerminating(); }

std::shared_ptr<ScriptValue> make_value(const ContextEntry& entry, v8::Local<v8::Value> value) {
  ValueCell* cell = entry.state().adopt(entry.isolate(), value);
  try {
    return std::make_shared<ScriptValue>(entry.script_context(), cell);
  } catch (...) {
    // Until make_shared succeeds no handle owns the cell. The entry holds the V8 lock, so it is
    // freed at once.
    entry.state().release(cell);
    throw;
  }
}

v8::Local<v8::Value> local_value(const ContextEntry& entry, const ScriptValue& value) {
  // A global can be read only through the isolate it was made in, so the states are compared
  // first.
  if (&value.context()->state() != &entry.state()) {
    fail(FailureKind::kIllegalArgument, "The value belongs to another context.");
  }
  return value.cell().global.Get(entry.isolate());
}

void throw_caught(const ContextEntry& entry, const v8::TryCatch& try_catch, bool syntax_error) {
  auto exception = std::make_shared<ScriptException>();
  // A stopped script leaves no thrown value worth describing, so the reason recorded in the state
  // stands in for it.
  if (try_catch.HasTerminated() || entry.terminating() || try_catch.Exception().IsEmpty()) {
    {
      std::lock_guard lock(entry.state().mutex);
      // Must be read while the entry is alive, because the outermost leave() sets the reason back
      // to kNone.
      exception->termination = entry.state().termination;
      exception->message = exception->termination == Termination::kHostException
                               ? entry.state().termination_message
                               : termination_message(exception->termination);
    }
    exception->host = exception->termination == Termination::kHostException;
  } else {
    describe(entry, try_catch.Exception(), try_catch.Message(), *exception);
    exception->syntax_error = syntax_error;
    if (syntax_error) locate_syntax_error(*exception);
  }
  raise(std::move(exception));
}

void throw_rejected(const ContextEntry& entry, v8::Local<v8::Value> thrown) {
  auto exception = std::make_shared<ScriptException>();
  // No TryCatch caught this value, so a message is created from it to supply the location and, if
  // needed, the trace.
  describe(entry, thrown, v8::Exception::CreateMessage(entry.isolate(), thrown), *exception);
  raise(std::move(exception));
}

}  // namespace scriptrunner::platform
