/*
 * Builds JavaScript text only and runs nothing; call_statement chains the member call onto the
 * promise expression that import_statement returns.
 */
#include "script_runner_call_statement.h"

#include "script_runner_parameter_string.h"

namespace script_runner {

std::string call_statement(const std::string& module, const std::string& object,
                           const std::string& function,
                           const std::vector<shcore::Value>& parameters) {
  const std::string arguments = get_parameter_string(parameters);
  // The catch follows the then, so it receives a failed import as well as an error from the
  // function.
  return import_statement(module) + ".then((m) => m[" + script_string_literal(object) + "][" +
         script_string_literal(function) + "](" + arguments +
         ")).catch(error=>synch_error(error))";
}

std::string import_statement(const std::string& module) {
  return "import(" + script_string_literal(module) + ")";
}

}  // namespace script_runner
