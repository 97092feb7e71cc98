// Deep copies of values, so that a container handed to one context is not shared with
// another. Pure and thread-safe as far as the copied value is not changed meanwhile.

#ifndef ROUTER_SRC_SCRIPT_RUNNER_SRC_SCRIPT_RUNNER_VALUE_COPY_H_
#define ROUTER_SRC_SCRIPT_RUNNER_SRC_SCRIPT_RUNNER_VALUE_COPY_H_

#include "script_runner_value.h"

namespace script_runner {

// A copy with new arrays and maps at every depth; script and native objects stay shared.
// Throws std::invalid_argument k_nested_too_deeply beyond k_max_nesting_depth levels (a
// cyclic value included).
[[nodiscard]] shcore::Value deep_copy(const shcore::Value& value);

}  // namespace script_runner

#endif  // ROUTER_SRC_SCRIPT_RUNNER_SRC_SCRIPT_RUNNER_VALUE_COPY_H_
