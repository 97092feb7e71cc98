// Polyglot_language: one script context of one language on one isolate, used from one
// attached thread. It builds the context (shared engine, access policy, output handlers,
// debugger options), keeps the context's global bindings as a script object, evaluates code,
// sets globals and native global functions, converts values both ways through its type
// bridge, raises native errors in scripts, and keeps script values alive across handle
// scopes.
//
// Every operation runs on the thread that called initialize, except terminate, which any
// thread may call. Instances are owned by a std::shared_ptr: the type bridge, the wrappers
// and the script objects keep the language weakly.

#ifndef ROUTER_SRC_SCRIPT_RUNNER_SRC_LANGUAGES_POLYGLOT_LANGUAGE_H_
#define ROUTER_SRC_SCRIPT_RUNNER_SRC_LANGUAGES_POLYGLOT_LANGUAGE_H_

#include <atomic>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "script_runner_value.h"
#include "scriptrunner/poly_api.h"
#include "utils/polyglot_scope.h"
#include "utils/polyglot_store.h"

namespace shcore::polyglot {

class IFile_system;
class Object_bridge;
class Polyglot_common_context;
class Polyglot_error;
class Polyglot_object;
class Polyglot_type_bridger;
class Script_runner_exception;

class Polyglot_language : public std::enable_shared_from_this<Polyglot_language> {
 public:
  // The stack of script paths being evaluated.
  class Current_script {
   public:
    Current_script();
    // An absolute path as it is; otherwise normalized below the base folder.
    void push(const std::string& path);
    void pop();
    // The folder of the innermost script.
    [[nodiscard]] std::string current_folder() const;
    [[nodiscard]] const std::deque<std::string>& paths() const { return m_paths; }

   private:
    std::string m_base_folder;
    std::deque<std::string> m_paths;
  };

  // Pops the script that enter_script pushed.
  class Script_scope {
   public:
    explicit Script_scope(Polyglot_language* language) : m_language(language) {}
    Script_scope(const Script_scope&) = delete;
    Script_scope& operator=(const Script_scope&) = delete;
    ~Script_scope() { m_language->m_current_script.pop(); }

   private:
    Polyglot_language* m_language;
  };

  using Native_callback = poly_value (*)(poly_thread, poly_callback_info);

  // An empty debug port means no debugger.
  Polyglot_language(Polyglot_common_context* common_context, const std::string& debug_port = "");
  Polyglot_language(const Polyglot_language&) = delete;
  Polyglot_language& operator=(const Polyglot_language&) = delete;
  virtual ~Polyglot_language();

  [[nodiscard]] virtual const char* get_language_id() const = 0;
  // Creates and configures the context builder.
  virtual void init_context_builder();
  // Attaches the calling thread and builds the context. An override calls it first.
  virtual void initialize(const std::shared_ptr<IFile_system>& file_system = {});
  // Closes the context and leaves the isolate. An override does its own work first.
  virtual void finalize();
  [[nodiscard]] virtual poly_value undefined() const = 0;
  [[nodiscard]] virtual bool is_undefined(poly_value value) const = 0;
  // A script byte array holding a copy of the bytes.
  [[nodiscard]] virtual poly_value array_buffer(const std::string& bytes) const = 0;
  virtual bool is_object(poly_value value, std::string* class_name = nullptr) const = 0;
  // A script value for a native object, or null to let the type bridge wrap it.
  [[nodiscard]] virtual poly_value from_native_object(
      const std::shared_ptr<Object_bridge>& object) const = 0;
  // A ScriptObject value holding a new Polyglot_object of the value.
  [[nodiscard]] virtual shcore::Value to_native_object(poly_value value,
                                                       const std::string& class_name);
  [[nodiscard]] virtual const std::vector<std::string>& keywords() const = 0;
  virtual void load_plugin(const std::string& path);
  // A script error object with the message and the cause.
  [[nodiscard]] virtual poly_value create_exception_object(const std::string& message,
                                                           poly_value cause) const = 0;
  virtual void output_handler(const char* bytes, std::size_t length) = 0;
  virtual void error_handler(const char* bytes, std::size_t length) = 0;
  [[nodiscard]] virtual std::optional<std::string> get_debug_port() const;

  // Sets the debugger options on the builder.
  void enable_debug();

  // ---- Evaluation.

  // Evaluates under the source name ("(shell)" when empty); never throws.
  poly_status eval(const std::string& source_name, const std::string& code, poly_value* result);
  // Evaluates as eval does and converts the result; Polyglot_error on failure. Clears the
  // terminating mark first.
  shcore::Value execute(const std::string& code, const std::string& source_name = "");
  // A source whose content is read from the file at `path`.
  [[nodiscard]] poly_source create_source(const std::string& path) const;
  shcore::Value debug(const std::string& path);
  // Interrupts the running script from any thread; does nothing once the context is closed.
  void terminate();
  [[nodiscard]] bool is_terminating() const { return m_terminating.load(); }
  void clear_is_terminating() { m_terminating.store(false); }
  // Another context from the same builder with the current globals copied in.
  poly_context copy_global_context() const;

  // ---- Globals and members.

  void set_global(const std::string& name, const shcore::Value& value) const;
  void set_global(const std::string& name, poly_value value) const;
  // A script function calling `callback` with `data`, or with this language when null.
  void set_global_function(const std::string& name, Native_callback callback, void* data = nullptr);
  [[nodiscard]] poly_value wrap_callback(Native_callback callback, void* data = nullptr);
  [[nodiscard]] Store get_global(const std::string& name) const;
  bool get_member(poly_value object, const char* name, poly_value* out) const;

  // ---- Conversions and values (on this language's thread and context).

  [[nodiscard]] shcore::Value convert(poly_value value) const;
  [[nodiscard]] poly_value convert(const shcore::Value& value) const;
  [[nodiscard]] std::vector<shcore::Value> convert_args(const std::vector<poly_value>& args) const;
  [[nodiscard]] poly_value type_info(poly_value value) const;
  [[nodiscard]] poly_value poly_string(const std::string& text) const;
  [[nodiscard]] std::string to_string(poly_value value) const;
  // Keeps a script value alive by reference until erase.
  poly_reference store(poly_value value);
  void erase(poly_reference reference);

  // ---- Exceptions into scripts, inside native callbacks. Failures are logged, not thrown,
  // except by throw_script_runner_exception.

  void throw_exception_object(poly_value object) const;
  void throw_exception_object(const std::shared_ptr<shcore::Value::Map_type>& data) const;
  void throw_exception_object(const Polyglot_error& error) const;
  void throw_script_runner_exception(const Script_runner_exception& exception) const;

  // ---- State.

  [[nodiscard]] Polyglot_common_context* common_context() const { return m_common_context; }
  [[nodiscard]] poly_thread thread() const { return m_thread; }
  [[nodiscard]] poly_context context() const { return m_context.get(); }
  [[nodiscard]] const std::shared_ptr<Polyglot_object>& globals() const { return m_globals; }
  [[nodiscard]] const std::string& debug_port() const { return m_debug_port; }
  [[nodiscard]] const std::shared_ptr<IFile_system>& file_system() const { return m_file_system; }
  [[nodiscard]] const Current_script& current_script() const { return m_current_script; }
  [[nodiscard]] std::string current_script_folder() const;
  [[nodiscard]] Script_scope enter_script(const std::string& path);

  // The context's output handlers, the language as data.
  static void output_callback(const char* bytes, std::size_t length, void* data);
  static void error_callback(const char* bytes, std::size_t length, void* data);

 protected:
  [[nodiscard]] poly_context_builder context_builder() const { return m_context_builder; }
  // Builds a context from the builder (poly_context_builder_build).
  virtual poly_status build_context(poly_context_builder builder, poly_context* context) const;

 private:
  // Closes the context and empties its store, under the lock that terminate takes.
  void close_context();

  Polyglot_common_context* m_common_context;
  poly_thread m_thread = nullptr;
  poly_context_builder m_context_builder = nullptr;
  Store m_context;
  std::unique_ptr<Polyglot_type_bridger> m_types;
  std::shared_ptr<Polyglot_object> m_globals;
  Current_script m_current_script;
  std::unique_ptr<Polyglot_storage> m_storage;
  std::shared_ptr<IFile_system> m_file_system;
  std::string m_debug_port;
  std::unique_ptr<Polyglot_scope> m_language_scope;
  std::atomic<bool> m_terminating{false};
  // Guards the context handle between finalize and terminate.
  mutable std::mutex m_context_mutex;
};

}  // namespace shcore::polyglot

#endif  // ROUTER_SRC_SCRIPT_RUNNER_SRC_LANGUAGES_POLYGLOT_LANGUAGE_H_
