// The parameters of a script call written as JavaScript source: the argument list that the
// call's statement passes to the called function. Every value arrives in the script as the
// value it is natively; no parameter can become code.
//
// - String: a template literal (backslash, backtick and dollar sign escaped, CR as \r and
//   NUL as \x00, since a template literal would turn a raw CR into LF and the engine reads
//   the statement as a C string).
// - Null, Undefined, Bool: their keywords. Float: its description, or NaN, Infinity,
//   -Infinity. Integer and UInteger: their digits, with "n" (a BigInt) beyond +-2^53, where
//   a number would lose precision.
// - Array and Map: their description layout, with strings JSON-quoted and map keys as
//   computed keys ([<JSON-quoted key>]: value), so every key, "__proto__" included,
//   becomes an own property.
//
// Pure and thread-safe.

#ifndef ROUTER_SRC_SCRIPT_RUNNER_SRC_SCRIPT_RUNNER_PARAMETER_STRING_H_
#define ROUTER_SRC_SCRIPT_RUNNER_SRC_SCRIPT_RUNNER_PARAMETER_STRING_H_

#include <string>
#include <string_view>
#include <vector>

#include "script_runner_value.h"

namespace script_runner {

inline constexpr const char* k_refused_parameter =
    "Cannot pass binary data or an object as a script parameter";

// The parameters joined with "," (no spaces); "" for none. Throws std::invalid_argument
// with k_refused_parameter for a Binary, script-object or native-object value at any depth
// and with k_nested_too_deeply beyond k_max_nesting_depth levels (a cyclic value included).
[[nodiscard]] std::string get_parameter_string(const std::vector<shcore::Value>& parameters);

// The text as a script string literal in JSON syntax, with the two line separators escaped.
[[nodiscard]] std::string script_string_literal(std::string_view text);

}  // namespace script_runner

#endif  // ROUTER_SRC_SCRIPT_RUNNER_SRC_SCRIPT_RUNNER_PARAMETER_STRING_H_
