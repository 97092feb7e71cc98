// Polyglot_object: the native view of a script object, held by a ScriptObject value. It is
// not an Object_bridge. It keeps the object alive as a global reference and reaches its
// members through the language that made it.
//
// Its operations run on that language's thread. It keeps the language weakly: once the
// language is gone, or when the object is released on another OS thread (a shared native map
// can drop it anywhere), it makes no engine call and its value goes when its context closes.
//
// The shell core uses this header without the engine: it names no engine header.

#ifndef ROUTER_SRC_SCRIPT_RUNNER_SRC_NATIVE_WRAPPERS_POLYGLOT_OBJECT_H_
#define ROUTER_SRC_SCRIPT_RUNNER_SRC_NATIVE_WRAPPERS_POLYGLOT_OBJECT_H_

#include <memory>
#include <string>
#include <vector>

#include "script_runner_value.h"

struct __vorel_isolatethread_t;

namespace shcore {
class JSON_dumper;
}  // namespace shcore

namespace shcore::polyglot {

class Polyglot_language;
class Store;

class Polyglot_object {
 public:
  // Keeps `object` (a handle of `thread`) as a global reference.
  // The thread, context and object are the engine's (poly_thread, poly_context, poly_value).
  Polyglot_object(std::weak_ptr<Polyglot_language> language, __vorel_isolatethread_t* thread,
                  void* context, void* object, const std::string& class_name);
  Polyglot_object(const Polyglot_object&) = delete;
  Polyglot_object& operator=(const Polyglot_object&) = delete;
  virtual ~Polyglot_object();

  [[nodiscard]] std::string class_name() const;

  // An object with the one member "class" = class_name().
  void append_json(shcore::JSON_dumper& dumper) const;

  // The member operations throw Polyglot_error for engine failures and std::logic_error
  // once the language is gone.
  [[nodiscard]] std::vector<std::string> get_members() const;
  [[nodiscard]] shcore::Value get_member(const std::string& name) const;
  [[nodiscard]] void* get_poly_member(const std::string& name) const;
  [[nodiscard]] bool has_member(const std::string& name) const;
  bool remove_member(const std::string& name);
  void set_member(const std::string& name, const shcore::Value& value);
  void set_poly_member(const std::string& name, void* value);
  // Calls the member with the converted arguments; std::runtime_error "Called member <name>
  // of JS object is not a function" when it is none.
  shcore::Value call(const std::string& name, const std::vector<shcore::Value>& args);

  [[nodiscard]] bool is_exception() const;
  // Raises the object as the pending exception and throws its Polyglot_error.
  [[noreturn]] void throw_exception() const;

  // The stored reference to the object.
  [[nodiscard]] void* get() const;
  // Whether `language` made this object.
  [[nodiscard]] bool belongs_to(const Polyglot_language* language) const;

 private:
  // The language, or std::logic_error when it is gone.
  std::shared_ptr<Polyglot_language> checked_language() const;

  std::weak_ptr<Polyglot_language> m_language;
  __vorel_isolatethread_t* m_thread = nullptr;
  void* m_context = nullptr;
  // Owned alone; a shared pointer because it can be released where Store is not defined.
  std::shared_ptr<Store> m_object;
  std::string m_class_name;
};

}  // namespace shcore::polyglot

#endif  // ROUTER_SRC_SCRIPT_RUNNER_SRC_NATIVE_WRAPPERS_POLYGLOT_OBJECT_H_
