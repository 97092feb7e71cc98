// Polyglot_function: a script function held by native code, which can call it with
// native arguments for as long as its language lives. Used on the language's thread.

#ifndef ROUTER_SRC_SCRIPT_RUNNER_SRC_NATIVE_WRAPPERS_POLYGLOT_FUNCTION_H_
#define ROUTER_SRC_SCRIPT_RUNNER_SRC_NATIVE_WRAPPERS_POLYGLOT_FUNCTION_H_

#include <memory>
#include <string>
#include <vector>

#include "script_runner_value.h"
#include "scriptrunner/poly_api.h"

namespace shcore::polyglot {

class Polyglot_language;

class Polyglot_function {
 public:
  // Keeps `function` in the language's storage. Throws std::logic_error when the language
  // is gone.
  Polyglot_function(std::weak_ptr<Polyglot_language> language, poly_value function);
  Polyglot_function(const Polyglot_function&) = delete;
  Polyglot_function& operator=(const Polyglot_function&) = delete;
  ~Polyglot_function();

  // The function's own name ("" for an anonymous one).
  [[nodiscard]] const std::string& name() const { return m_name; }

  // Calls the function with the converted arguments; its converted result. Throws
  // std::logic_error when the language is gone and Polyglot_error for a script failure.
  shcore::Value invoke(const std::vector<shcore::Value>& args);

 private:
  std::weak_ptr<Polyglot_language> m_language;
  poly_value m_function;
  std::string m_name;
};

}  // namespace shcore::polyglot

#endif  // ROUTER_SRC_SCRIPT_RUNNER_SRC_NATIVE_WRAPPERS_POLYGLOT_FUNCTION_H_
