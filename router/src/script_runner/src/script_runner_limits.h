// How deep native values may nest where the executor walks them (parameters, conversions
// between scripts and native values). Deeper values, and cyclic maps and arrays, are
// refused instead of exhausting the stack.

#ifndef ROUTER_SRC_SCRIPT_RUNNER_SRC_SCRIPT_RUNNER_LIMITS_H_
#define ROUTER_SRC_SCRIPT_RUNNER_SRC_SCRIPT_RUNNER_LIMITS_H_

#include <cstddef>

namespace script_runner {

// Levels of arrays and maps inside one value.
inline constexpr std::size_t k_max_nesting_depth = 256;
inline constexpr const char* k_nested_too_deeply = "Value is nested too deeply";

}  // namespace script_runner

#endif  // ROUTER_SRC_SCRIPT_RUNNER_SRC_SCRIPT_RUNNER_LIMITS_H_
