// Shapes shared by the value exports: resolving value handles and making values of a context.
#ifndef SCRIPT_ENGINE_VALUE_ACCESS_H_
#define SCRIPT_ENGINE_VALUE_ACCESS_H_

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "script_engine/context.h"
#include "script_engine/entry_frame.h"
#include "script_engine/handle_access.h"
#include "script_engine/platform/script_value.h"
#include "script_engine/text_out.h"

namespace scriptrunner {

using platform::ScriptValue;

// poly_<name>(thread, value, result): checks "value" and "result", resolves the value and
// stores what `read` gives.
template <class Result, class Read>
poly_status read_value(poly_thread thread, const char* export_name, poly_value value,
                       Result* result, Read&& read) {
  return enter(thread, export_name, [&](IsolateThread& t) {
    null_check(value, "value");
    null_check(result, "result");
    *result = read(*fetch_as<ScriptValue>(t, value));
  });
}

// poly_value_<name>(thread, value, buffer, buffer_size, result): the text that `read` gives,
// by the text-out protocol.
template <class Read>
poly_status read_text(poly_thread thread, const char* export_name, poly_value value, char* buffer,
                      size_t buffer_size, size_t* result, Read&& read) {
  return enter(thread, export_name, [&](IsolateThread& t) {
    null_check(value, "value");
    null_check(result, "result");
    write_text_out(read(*fetch_as<ScriptValue>(t, value)), buffer, buffer_size, result);
  });
}

// poly_create_<kind>(thread, context, ..., result): checks "context" and "result" and hands
// out the value that `make` makes in the context.
template <class Make>
poly_status create_value(poly_thread thread, const char* export_name, poly_context context,
                         poly_value* result, Make&& make) {
  return enter(thread, export_name, [&](IsolateThread& t) {
    null_check(context, "context");
    null_check(result, "result");
    *result = create_handle(t, make(fetch_as<Context>(t, context)->script()));
  });
}

// poly_create_function and poly_create_proxy_function: checks "context", "callback" and
// "value" and hands out the script function over the native function that `make` gives.
template <class Make>
poly_status create_function_value(poly_thread thread, const char* export_name, poly_context context,
                                  poly_callback callback, poly_value* value, Make&& make) {
  return enter(thread, export_name, [&](IsolateThread& t) {
    null_check(context, "context");
    null_check(reinterpret_cast<const void*>(callback), "callback");
    null_check(value, "value");
    auto target = fetch_as<Context>(t, context);
    *value = create_handle(t, target->script().make_function(make(t)));
  });
}

// The values of `count` handles, in order; the handle 0 gives null.
[[nodiscard]] std::vector<std::shared_ptr<ScriptValue>> fetch_values(IsolateThread& thread,
                                                                     const poly_value* handles,
                                                                     size_t count);

// Plain pointers to `values` for the platform's calls (nulls kept).
[[nodiscard]] std::vector<const ScriptValue*> pointers(
    const std::vector<std::shared_ptr<ScriptValue>>& values);

// A byte count the engine handles as a signed 32-bit number; larger counts are refused
// rather than narrowed.
[[nodiscard]] size_t checked_length(size_t length);

}  // namespace scriptrunner

#endif  // SCRIPT_ENGINE_VALUE_ACCESS_H_
