// The V8 side of a script context: its engine instance, the cells that hold its values, its
// module map, and the entry that every operation on the context goes through. Included only
// by the platform layer's sources.
//
// Locking: `mutex` guards the fields marked so; it is never held while waiting for the V8
// lock, and the V8 lock may be held when it is taken. Everything else is touched only with
// the V8 lock held (inside a ContextEntry, or while disposing).
#ifndef SCRIPT_ENGINE_PLATFORM_V8_CONTEXT_STATE_H_
#define SCRIPT_ENGINE_PLATFORM_V8_CONTEXT_STATE_H_

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "script_engine/platform/native_object.h"
#include "script_engine/platform/script_context.h"
#include "script_engine/platform/script_exception.h"
#include "script_engine/platform/v8_runtime.h"

namespace scriptrunner::platform {

// Holds one value of a context. Live cells are linked into their context's list, so that
// closing the context can release them all while handles to them remain.
struct ValueCell {
  v8::Global<v8::Value> global;
  ValueCell* previous = nullptr;
  ValueCell* next = nullptr;
  // Set when the engine instance goes: the native object the value wrapped lives on while
  // the value's handles do.
  std::shared_ptr<NativeObject> native;
};

class ContextState;

// Links a native object to the script object that wraps it. The wrapper is held weakly: once
// a collection finds it unreachable the holder and its reference to the object go.
struct NativeHolder {
  ContextState* state;
  std::shared_ptr<NativeObject> object;
  v8::Global<v8::Object> wrapper;
};

// A module of the context's module map.
struct ModuleRecord {
  std::string base;  // what its relative imports resolve against
  v8::Global<v8::Module> module;
  std::unordered_map<std::string, std::string> resolved;  // specifier -> path
  bool linked = false;
  bool linking = false;
};

class ContextState {
 public:
  explicit ContextState(ContextSettings settings);
  ContextState(const ContextState&) = delete;
  ContextState& operator=(const ContextState&) = delete;
  ~ContextState();

  // The state of the engine instance that runs `isolate`.
  [[nodiscard]] static ContextState& of(v8::Isolate* isolate) {
    return *static_cast<ContextState*>(isolate->GetData(0));
  }

  // A new cell for `value`; requires the V8 lock.
  [[nodiscard]] ValueCell* adopt(v8::Isolate* isolate, v8::Local<v8::Value> value);
  // Releases a cell on any thread: at once when the calling thread holds the V8 lock,
  // otherwise at the context's next entry or disposal.
  void release(ValueCell* cell);

  // Marks the context closed, stopping (or refusing, see ScriptContext::close) a run on
  // another thread, and waits until no thread is inside it.
  void close(bool cancel_if_executing);
  // Releases the engine instance; the context must be closed and no thread inside it.
  void dispose();

  const ContextSettings settings;
  std::weak_ptr<ScriptContext> owner;

  // Guarded by mutex.
  mutable std::mutex mutex;
  std::condition_variable idle;  // signalled when `users` drops
  v8::Isolate* isolate = nullptr;
  bool closed = false;
  int users = 0;  // entries in progress or waiting for the V8 lock
  int depth = 0;  // nested entries of the thread that holds the V8 lock
  std::thread::id active_thread;
  Termination termination = Termination::kNone;
  std::string termination_message;  // for kHostException
  // The engine instance ran out of heap: it goes once the outermost entry has left.
  bool exhausted = false;
  std::vector<ValueCell*> pending_release;

  // Under the V8 lock.
  v8::Global<v8::Context> context;
  v8::Global<v8::FunctionTemplate> host_buffer_template;
  v8::Global<v8::Object> array_proxy_handler;
  v8::Global<v8::ObjectTemplate> members_template;
  v8::Global<v8::ObjectTemplate> iterable_members_template;
  v8::Global<v8::ObjectTemplate> iterator_template;
  v8::Global<v8::ObjectTemplate> channel_template;
  v8::Global<v8::Object> polyglot_bindings;
  std::unordered_map<std::string, std::unique_ptr<ModuleRecord>> modules;  // by path
  // Where import() of a specifier from a referrer led: a pair always gives the same module,
  // so later imports skip the file system. Keyed by referrer, '\0', specifier.
  std::unordered_map<std::string, std::string> import_paths;
  // The private symbols that mark wrappers of native objects and host errors.
  v8::Global<v8::Private> native_key;
  v8::Global<v8::Private> host_error_key;
  std::vector<std::unique_ptr<ModuleRecord>> anonymous_modules;            // being evaluated
  std::unordered_set<NativeHolder*> native_holders;
  // What the counters were last told of this engine instance's heap.
  int64_t reported_young_bytes = 0;
  int64_t reported_old_bytes = 0;
  // When the outermost entries next run the tasks the engine posted: looking for them costs
  // more than a small call, so they are looked for at most once per interval.
  std::chrono::steady_clock::time_point next_task_pump{};

 private:
  void unlink(ValueCell* cell);  // requires mutex
  // Hands the native objects of live values to their cells and drops the holders; requires
  // the V8 lock.
  void release_native_objects(v8::Isolate* instance);

  ValueCell live_;  // sentinel of the list of live cells
};

// Entering a context on the calling thread: the V8 lock and scopes, the context's engine
// instance and global object made on first use, and the bookkeeping that interrupts and close
// rely on. Fails when the context is closed.
class ContextEntry {
 public:
  explicit ContextEntry(ContextState& state);
  ContextEntry(const ContextEntry&) = delete;
  ContextEntry& operator=(const ContextEntry&) = delete;
  ~ContextEntry();

  [[nodiscard]] ContextState& state() const { return state_; }
  [[nodiscard]] v8::Isolate* isolate() const { return isolate_; }
  [[nodiscard]] v8::Local<v8::Context> context() const { return context_; }
  [[nodiscard]] std::shared_ptr<ScriptContext> script_context() const;

  // Runs the queued promise jobs when this is the outermost entry of the thread.
  void run_microtasks();
  // Whether the running script is being stopped.
  [[nodiscard]] bool terminating() const;

 private:
  void leave();

  ContextState& state_;
  v8::Isolate* isolate_ = nullptr;
  bool outermost_ = false;
  bool running_ = false;  // reported to the recurring callbacks
  std::optional<v8::Locker> locker_;
  std::optional<v8::Isolate::Scope> isolate_scope_;
  std::optional<v8::HandleScope> handle_scope_;
  v8::Local<v8::Context> context_;
  std::optional<v8::Context::Scope> context_scope_;
};

// Runs operation(entry, value, try_catch) inside the value's context.
template <class Operation>
auto in_value_context(const ScriptValue& value, Operation&& operation) {
  ContextEntry entry(value.context()->state());
  v8::TryCatch try_catch(entry.isolate());
  return operation(entry, value.cell().global.Get(entry.isolate()), try_catch);
}

// A value handle object for `value`.
[[nodiscard]] std::shared_ptr<ScriptValue> make_value(const ContextEntry& entry,
                                                      v8::Local<v8::Value> value);

// The value of a handle object, which must belong to the entered context.
[[nodiscard]] v8::Local<v8::Value> local_value(const ContextEntry& entry, const ScriptValue& value);

// Raises ScriptFailure for the script error that `try_catch` caught (a syntax error when the
// code did not compile) or for the stopped script.
[[noreturn]] void throw_caught(const ContextEntry& entry, const v8::TryCatch& try_catch,
                               bool syntax_error = false);

// Raises ScriptFailure for `exception`, a value the script rejected a promise with.
[[noreturn]] void throw_rejected(const ContextEntry& entry, v8::Local<v8::Value> exception);

// The console and print functions of a new context; false when the setup was stopped.
[[nodiscard]] bool install_console(v8::Local<v8::Context> context);

// Host byte buffers: engine-owned bytes with a position and a limit, which native code fills
// and drains, and which `new ArrayBuffer(buffer)` turns into an array buffer over the same bytes.
[[nodiscard]] v8::Local<v8::Object> new_host_buffer(const ContextEntry& entry,
                                                    std::string_view bytes);
// A host buffer of `bytes` with its position at `position` and its limit at its end.
[[nodiscard]] v8::Local<v8::Object> new_host_buffer(const ContextEntry& entry,
                                                    std::string_view bytes, size_t position,
                                                    bool read_only);
[[nodiscard]] bool is_host_buffer(const ContextEntry& entry, v8::Local<v8::Value> value);
// An array buffer with a copy of the bytes before a host buffer's position.
[[nodiscard]] v8::Local<v8::ArrayBuffer> written_bytes(const ContextEntry& entry,
                                                       v8::Local<v8::Object> host_buffer);
// The bytes of an array buffer or view; other values fail.
[[nodiscard]] std::string buffer_contents(const ContextEntry& entry, v8::Local<v8::Value> value);
// Makes `new ArrayBuffer(hostBuffer)` give the buffer's bytes: stock V8 reads the argument as
// a length and would make an empty array buffer. False when the setup was stopped.
[[nodiscard]] bool install_array_buffer_bridge(v8::Local<v8::Context> context);

// Native objects. adopt_native makes the holder of `object` (the context releases it with its
// engine instance at the latest), wrap_native makes `wrapper` its script object, and
// native_of gives the native object a value wraps, or null.
[[nodiscard]] NativeHolder* adopt_native(const ContextEntry& entry,
                                         std::shared_ptr<NativeObject> object);
// Marks `object` as standing for the holder (native_holder_of finds it); a script Proxy is
// found through its marked target.
void mark_native(const ContextEntry& entry, NativeHolder* holder, v8::Local<v8::Object> object);
// Makes `wrapper` the holder's script object, marking it unless its target is marked.
void wrap_native(const ContextEntry& entry, NativeHolder* holder, v8::Local<v8::Object> wrapper);
[[nodiscard]] NativeHolder* native_holder_of(v8::Local<v8::Context> context,
                                             v8::Local<v8::Value> value);
[[nodiscard]] std::shared_ptr<NativeObject> native_of(v8::Local<v8::Context> context,
                                                      v8::Local<v8::Value> value);

// A script Error made on the host side, which the exception functions report as a host
// exception with the bare `message`.
[[nodiscard]] v8::Local<v8::Value> new_host_error(v8::Isolate* isolate, std::string_view message);
// The message of a host error, or nullopt for any other value.
[[nodiscard]] std::optional<std::string> host_error_message(v8::Local<v8::Context> context,
                                                            v8::Local<v8::Value> value);
// Whether the value is an exception object: a script error or a host error.
[[nodiscard]] bool is_exception_object(v8::Local<v8::Context> context, v8::Local<v8::Value> value);

// Inside a catch block of a function that V8 calls: raises the failure being handled
// (HostException, ThrownValue, Failure, any std::exception) as the script's error. Nothing is
// raised while the script is being stopped.
void throw_current_into_script(const ContextEntry& entry) noexcept;

// The heap limits of an engine instance with `heap`.
[[nodiscard]] v8::ResourceConstraints heap_constraints(const HeapOptions& heap);

// Routes the engine instance's fatal errors, heap exhaustion and collections to the
// context's runtime services.
void install_runtime_hooks(v8::Isolate* isolate, ContextState& state);
// Tells the counters what the engine instance's heap holds now (0 when it goes).
void report_heap_usage(v8::Isolate* isolate, ContextState& state, bool disposing = false);

// Module support, registered on every engine instance.
v8::MaybeLocal<v8::Promise> import_module_dynamically(v8::Local<v8::Context> context,
                                                      v8::Local<v8::Data> host_defined_options,
                                                      v8::Local<v8::Value> resource_name,
                                                      v8::Local<v8::String> specifier,
                                                      v8::Local<v8::FixedArray> import_assertions);

// Compiles, links, instantiates and evaluates `source` as a module named `name`, as import()
// does: the promise of its namespace.
[[nodiscard]] v8::MaybeLocal<v8::Promise> evaluate_module_source(v8::Local<v8::Context> context,
                                                                 v8::Local<v8::String> name,
                                                                 v8::Local<v8::String> source);

// Compiles, links, instantiates and evaluates `source` as a module named `name`; the result is
// its namespace once its evaluation has settled, or a pending evaluation's promise.
[[nodiscard]] v8::Local<v8::Value> evaluate_module(ContextEntry& entry, const std::string& name,
                                                   v8::Local<v8::String> source,
                                                   v8::TryCatch& try_catch);

}  // namespace scriptrunner::platform

#endif  // SCRIPT_ENGINE_PLATFORM_V8_CONTEXT_STATE_H_
