// Script_runner_exception: what a native object throws to raise an exception of a named type
// in the script that called it (for example an "InvalidMemberException" for a row field that
// does not exist). The engine binding raises it as a custom script exception of that type
// with what() as its message; any other std::exception reaches the script as a plain error.

#ifndef ROUTER_SRC_SCRIPT_RUNNER_SRC_UTILS_SCRIPT_RUNNER_EXCEPTION_H_
#define ROUTER_SRC_SCRIPT_RUNNER_SRC_UTILS_SCRIPT_RUNNER_EXCEPTION_H_

#include <stdexcept>
#include <string>

namespace shcore::polyglot {

class Script_runner_exception : public std::runtime_error {
 public:
  // `type_name` is kept as a pointer: it must be static text, such as a string literal.
  Script_runner_exception(const char* type_name, const std::string& message)
      : std::runtime_error(message), m_type_name(type_name) {}

  [[nodiscard]] const char* type_name() const noexcept { return m_type_name; }

 private:
  const char* m_type_name;
};

}  // namespace shcore::polyglot

#endif  // ROUTER_SRC_SCRIPT_RUNNER_SRC_UTILS_SCRIPT_RUNNER_EXCEPTION_H_
