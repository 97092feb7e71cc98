// Free functions of the binding over the engine's value and callback interface: reading the
// arguments of a native callback and checking their number, raising script exceptions from
// inside callbacks, reading script values and making new ones. Every engine failure becomes
// a Polyglot_error unless a function says otherwise. All of them run on an attached thread,
// with the handles of that thread.

#ifndef ROUTER_SRC_SCRIPT_RUNNER_SRC_UTILS_POLYGLOT_UTILS_H_
#define ROUTER_SRC_SCRIPT_RUNNER_SRC_UTILS_POLYGLOT_UTILS_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "native_wrappers/polyglot_collectable.h"
#include "scriptrunner/poly_api.h"

namespace shcore::polyglot {

// The log domain of the binding's messages.
inline constexpr const char* k_log_domain = "script_runner_plugin";

// One error-level line in the binding's log domain.
void log_binding_error(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The report of a failed call for places that must not throw: the format(false) text of its
// Polyglot_error, or the message of the failure to read that error.
[[nodiscard]] std::string failure_text(poly_thread thread, int64_t status);

// ---- Native callbacks.

// The number of arguments of the call; with `args` they are read into it, with `data` the
// call's data pointer. std::runtime_error with the engine's text on failure.
std::size_t parse_callback_args(poly_thread thread, poly_callback_info info,
                                std::vector<poly_value>* args, void** data);

// True for a call without arguments; otherwise "<name>() takes no arguments" is raised in the
// script and false returned. A failure to read the call is raised the same way.
bool get_data(poly_thread thread, poly_callback_info info, std::string_view name, void** data);

// True when exactly `expected` arguments came (they are in `args`); otherwise
// "<name>(...) takes <expected> argument(s)" is raised in the script and false returned.
bool get_args_and_data(poly_thread thread, poly_callback_info info, std::string_view name,
                       void** data, std::size_t expected, std::vector<poly_value>* args);

// Raises `message` as the script exception of the running callback. Never throws; a failure
// is logged.
void throw_callback_exception(poly_thread thread, const char* message);

// Whether `value` is a proxy over a collectable of `kind`; `data` (when given) receives the
// collectable of any proxy made by this binding.
bool is_native_type(poly_thread thread, poly_value value, Collectable_type kind, void** data);

// ---- Reading values.

[[nodiscard]] std::string to_string(poly_thread thread, poly_value value);
[[nodiscard]] int64_t to_int(poly_thread thread, poly_value value);
[[nodiscard]] double to_double(poly_thread thread, poly_value value);
[[nodiscard]] bool to_boolean(poly_thread thread, poly_value value);

// The member names of an object, in the engine's order.
[[nodiscard]] std::vector<std::string> get_member_keys(poly_thread thread, poly_context context,
                                                       poly_value object);
[[nodiscard]] poly_value get_member(poly_thread thread, poly_value object, const std::string& name);
// False when the object has no such member; otherwise the member goes to `out`.
bool get_member(poly_thread thread, poly_value object, const char* name, poly_value* out);
[[nodiscard]] bool is_executable(poly_thread thread, poly_value value);

// Whether the value is a script object: it has a member "constructor". `class_name` (when
// given) receives that constructor's name, or "Object" when the member is no function with a
// text name (a plain object that carries a "constructor" field).
bool is_object(poly_thread thread, poly_value value, std::string* class_name = nullptr);

// ---- Making values in a context.

[[nodiscard]] poly_value poly_string(poly_thread thread, poly_context context,
                                     std::string_view text);
[[nodiscard]] poly_value poly_bool(poly_thread thread, poly_context context, bool value);
[[nodiscard]] poly_value poly_int(poly_thread thread, poly_context context, int64_t value);
// std::runtime_error "Only 32 bit unsigned integers are supported" above 4294967295.
[[nodiscard]] poly_value poly_uint(poly_thread thread, poly_context context, uint64_t value);
[[nodiscard]] poly_value poly_double(poly_thread thread, poly_context context, double value);
[[nodiscard]] poly_value poly_null(poly_thread thread, poly_context context);
[[nodiscard]] poly_value poly_array(poly_thread thread, poly_context context,
                                    const std::vector<poly_value>& values);

}  // namespace shcore::polyglot

#endif  // ROUTER_SRC_SCRIPT_RUNNER_SRC_UTILS_POLYGLOT_UTILS_H_
