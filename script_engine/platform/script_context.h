// A script context: the global state of the guest language, evaluated code and the values it
// made. Each context runs on a script engine instance of its own, created when it is first
// used; it runs on one thread at a time, and a call on a context that another thread is
// running waits for it. interrupt() and close() may come from any thread.
#ifndef SCRIPT_ENGINE_PLATFORM_SCRIPT_CONTEXT_H_
#define SCRIPT_ENGINE_PLATFORM_SCRIPT_CONTEXT_H_

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "script_engine/platform/heap_options.h"
#include "script_engine/platform/module_file_system.h"
#include "script_engine/platform/native_object.h"
#include "script_engine/platform/output_handler_stream.h"
#include "script_engine/platform/runtime_services.h"
#include "script_engine/platform/script_value.h"

namespace scriptrunner::platform {

class ContextState;

struct ContextSettings {
  HeapOptions heap;
  // Unset streams write to the process's standard output and error.
  OutputHandlerStream out;
  OutputHandlerStream err;
  // Where imported modules come from; never null.
  std::shared_ptr<ModuleFileSystem> file_system;
  // Whether host byte buffers show as values with buffer elements.
  bool buffer_access = false;
  // The isolate's log, counters and recurring callbacks; never null.
  std::shared_ptr<RuntimeServices> services;
};

class ScriptContext : public std::enable_shared_from_this<ScriptContext> {
 public:
  [[nodiscard]] static std::shared_ptr<ScriptContext> create(ContextSettings settings);
  ScriptContext(const ScriptContext&) = delete;
  ScriptContext& operator=(const ScriptContext&) = delete;
  ~ScriptContext();

  // Evaluates `code` as a classic script or as an ES module, named `name` in errors, stack
  // traces and module resolution; the promise jobs it queued have run when it returns. A
  // script error raises ScriptFailure. The result is null unless `want_result`.
  std::shared_ptr<ScriptValue> eval(const std::string& name, std::string_view code, bool module,
                                    bool want_result);

  // Checks the code's syntax; the result is a function that evaluates it.
  [[nodiscard]] std::shared_ptr<ScriptValue> parse(const std::string& name, std::string_view code,
                                                   bool module);

  // The global object: putting a member defines a global.
  [[nodiscard]] std::shared_ptr<ScriptValue> bindings();
  // An object of the context that native code can share between its languages.
  [[nodiscard]] std::shared_ptr<ScriptValue> polyglot_bindings();

  // New values of the context.
  [[nodiscard]] std::shared_ptr<ScriptValue> make_null();
  [[nodiscard]] std::shared_ptr<ScriptValue> make_boolean(bool value);
  // One UTF-16 code unit, a lone surrogate included.
  [[nodiscard]] std::shared_ptr<ScriptValue> make_character(uint16_t code_unit);
  [[nodiscard]] std::shared_ptr<ScriptValue> make_number(double value);
  // A number, or a BigInt beyond 2^53 so that the value stays exact.
  [[nodiscard]] std::shared_ptr<ScriptValue> make_int64(int64_t value);
  // UTF-8; malformed sequences become U+FFFD.
  [[nodiscard]] std::shared_ptr<ScriptValue> make_string(std::string_view utf8);
  // An array of the elements (null entries are the script's null), which must be values of
  // this context.
  [[nodiscard]] std::shared_ptr<ScriptValue> make_array(
      const std::vector<const ScriptValue*>& elements);
  // An empty object without prototype, used as a string-keyed map.
  [[nodiscard]] std::shared_ptr<ScriptValue> make_object();
  // A function that runs `function` when called; it cannot be used as a constructor.
  [[nodiscard]] std::shared_ptr<ScriptValue> make_function(
      std::shared_ptr<NativeFunction> function);
  // Values over native objects: an array proxy (an array for scripts), an object proxy whose
  // members are the native object's, an iterator, a byte channel (a host object).
  [[nodiscard]] std::shared_ptr<ScriptValue> make_array_proxy(std::shared_ptr<NativeArray> array);
  [[nodiscard]] std::shared_ptr<ScriptValue> make_members_proxy(
      std::shared_ptr<NativeMembers> members);
  [[nodiscard]] std::shared_ptr<ScriptValue> make_iterator_proxy(
      std::shared_ptr<NativeIterator> iterator);
  [[nodiscard]] std::shared_ptr<ScriptValue> make_byte_channel(
      std::shared_ptr<NativeByteChannel> channel);
  // An empty host byte buffer with `capacity` bytes of room (position 0, limit `capacity`).
  [[nodiscard]] std::shared_ptr<ScriptValue> make_byte_buffer_with_room(size_t capacity);
  // A host byte buffer holding a copy of `bytes`, its position at its end.
  [[nodiscard]] std::shared_ptr<ScriptValue> make_byte_buffer(std::string_view bytes);

  // Stops the script running in the context on another thread; nothing happens while none
  // runs. Refused on a thread on which the context is active.
  void interrupt();

  // Closes the context and releases its engine instance. While another thread runs in it,
  // this cancels that run (cancel_if_executing) or fails; on a thread on which the context is
  // active it fails. Closing a closed context does nothing.
  void close(bool cancel_if_executing);

  [[nodiscard]] bool is_executing() const;
  [[nodiscard]] bool is_closed() const;

  // Collects garbage in the context's engine instance, if it has one: at once when no other
  // thread runs in it, otherwise as soon as the engine can.
  void collect_garbage();

  [[nodiscard]] ContextState& state() { return *state_; }

 private:
  explicit ScriptContext(ContextSettings settings);

  std::unique_ptr<ContextState> state_;
};

}  // namespace scriptrunner::platform

#endif  // SCRIPT_ENGINE_PLATFORM_SCRIPT_CONTEXT_H_
