/*
 * Turns a value or an error into the text and state that a caller receives. Both public functions
 * choose between a plain description and a JSON object by the result type. A value is measured
 * before either form is written, so one nested too deeply is replaced by a short error text.
 */
#include "script_runner_result_text.h"

#include <cstddef>

#include "script_runner_limits.h"
#include "utils/utils_json.h"

namespace script_runner {

namespace {

bool fits(const shcore::Value& value, std::size_t depth) {
  const shcore::Value_type type = value.get_type();
  if (type != shcore::Value_type::Array && type != shcore::Value_type::Map) return true;
  // A scalar at the limit still fits, since it returned above. With a limit of 2, [[1]] passes,
  // but [[[]]] fails at its third array, which has depth 2.
  if (depth >= k_max_nesting_depth) return false;
  if (type == shcore::Value_type::Array) {
    for (const shcore::Value& element : *value.as_array()) {
      if (!fits(element, depth + 1)) return false;
    }
  } else {
    for (const auto& [key, member] : *value.as_map()) {
      if (!fits(member, depth + 1)) return false;
    }
  }
  return true;
}

bool is_text(ResultType result_type) { return result_type != ResultType::Json; }

}  // namespace

ResultText value_result(const shcore::Value& value, ResultState state,
                        ResultType result_type) {
  if (!fits(value, 0)) {
    // The replacement is a plain string, which passes fits, so the recursion ends after this one
    // call.
    return value_result(shcore::Value(k_result_nested_too_deeply), ResultState::Error,
                        result_type);
  }
  if (is_text(result_type)) return {state, value.descr(true)};
  shcore::JSON_dumper dumper(false, 0);
  dumper.start_object();
  dumper.append_string("status", state == ResultState::Ok ? "ok" : "error");
  dumper.append_value("result", value);
  dumper.end_object();
  return {state, dumper.str()};
}

ResultText error_result(const shcore::polyglot::Polyglot_error& error, ErrorOrigin origin,
                        ResultType result_type) {
  // An evaluation that fails still gives the state Ok, while the JSON status below says error. The
  // exhausted heap is tested afterwards and overrides either origin.
  ResultState state = origin == ErrorOrigin::Evaluation ? ResultState::Ok : ResultState::Error;
  if (error.is_resource_exhausted()) state = ResultState::ResourceExhausted;
  if (is_text(result_type)) return {state, error.format(true)};
  shcore::JSON_dumper dumper(false, 0);
  dumper.start_object();
  dumper.append_string("status", "error");
  dumper.append_string("message", error.what());
  if (error.type()) dumper.append_string("type", *error.type());
  if (error.code()) dumper.append_int64("code", *error.code());
  if (error.line()) dumper.append_uint64("line", *error.line());
  if (error.column()) dumper.append_uint64("column", *error.column());
  if (!error.backtrace().empty()) {
    dumper.append_string("backtrace");
    dumper.start_array();
    for (const std::string& frame : error.backtrace()) dumper.append_string(frame);
    dumper.end_array();
  }
  dumper.end_object();
  return {state, dumper.str()};
}

}  // namespace script_runner
