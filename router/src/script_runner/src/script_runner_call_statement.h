// The statements that run a caller's script code: the call of a module function and the
// import of a module. Names go in as string literals, so any name works and none becomes
// code. Pure and thread-safe.

#ifndef ROUTER_SRC_SCRIPT_RUNNER_SRC_SCRIPT_RUNNER_CALL_STATEMENT_H_
#define ROUTER_SRC_SCRIPT_RUNNER_SRC_SCRIPT_RUNNER_CALL_STATEMENT_H_

#include <string>
#include <vector>

#include "script_runner_value.h"

namespace script_runner {

// Imports `module` and calls `function` of its export `object` with the parameters (as
// get_parameter_string writes them, and with its exceptions); a rejection goes to
// synch_error. `this` in the function is the object.
[[nodiscard]] std::string call_statement(const std::string& module, const std::string& object,
                                         const std::string& function,
                                         const std::vector<shcore::Value>& parameters);

// import(<module>)
[[nodiscard]] std::string import_statement(const std::string& module);

}  // namespace script_runner

#endif  // ROUTER_SRC_SCRIPT_RUNNER_SRC_SCRIPT_RUNNER_CALL_STATEMENT_H_
