// The texts of results: what execute hands back for a value or an error, as JSON or as a
// description, and the state an error result takes. Pure and thread-safe.

#ifndef ROUTER_SRC_SCRIPT_RUNNER_SRC_SCRIPT_RUNNER_RESULT_TEXT_H_
#define ROUTER_SRC_SCRIPT_RUNNER_SRC_SCRIPT_RUNNER_RESULT_TEXT_H_

#include <string>

#include "script_runner_interface.h"
#include "script_runner_value.h"
#include "utils/polyglot_error.h"

namespace script_runner {

inline constexpr const char* k_result_nested_too_deeply = "Result is nested too deeply";

// Where an error came from, which decides the state of its result.
enum class ErrorOrigin {
  Evaluation,  // the run loop's own evaluation of a statement
  Script,      // synch_error, synch_return, a failed conversion
};

struct ResultText {
  ResultState state;
  std::string text;
};

// Text: the pretty description. Json: {"status": "ok" (Ok) or "error", "result": value};
// an Undefined value writes no "result". A value nested deeper than the executor's limit (a
// cyclic map or array included) gives the Error result k_result_nested_too_deeply instead.
[[nodiscard]] ResultText value_result(const shcore::Value& value, ResultState state,
                                      ResultType result_type);

// Text: the formatted error. Json: {"status": "error", "message", and as far as the error
// has them "type", "code", "line", "column" and "backtrace"}. The state is
// ResourceExhausted for an exhausted heap, Ok for an evaluation that failed, Error else.
[[nodiscard]] ResultText error_result(const shcore::polyglot::Polyglot_error& error,
                                      ErrorOrigin origin, ResultType result_type);

}  // namespace script_runner

#endif  // ROUTER_SRC_SCRIPT_RUNNER_SRC_SCRIPT_RUNNER_RESULT_TEXT_H_
