/*
 * Wraps one callback invocation so that proxies need only supply arguments and name the result
 * type they expect. Results go through value(), which lets null through, or through required(), on
 * which the boolean, number and text readers are built and which fails on null.
 */
#include "script_engine/proxy_operation.h"

#include <string>

#include "script_engine/context.h"
#include "script_engine/handle_access.h"
#include "script_engine/native_function.h"

namespace scriptrunner {
namespace {

// Runs while call_ is being initialized, so a missing callback throws before any NativeCall exists
// and there is nothing to unwind.
IsolateThread& operation_thread(poly_callback callback, std::string_view unsupported_message) {
  if (callback == nullptr) fail(FailureKind::kUnsupported, std::string(unsupported_message));
  return calling_thread();
}

}  // namespace

ProxyOperation::ProxyOperation(poly_callback callback, std::string_view unsupported_message)
    : callback_(callback), call_(operation_thread(callback, unsupported_message)) {}

platform::ScriptContext& ProxyOperation::context(int64_t handle) {
  // Looked up on the thread of this call, so a handle number is only meaningful there.
  return fetch_as<Context>(call_.thread(), to_handle(handle))->script();
}

platform::ValueRef ProxyOperation::value(poly_value result) const {
  return as_result_value(call_.resolve(result));
}

platform::ValueRef ProxyOperation::required(poly_value result) const {
  platform::ValueRef resolved = value(result);
  if (!resolved) {
    fail(FailureKind::kNullPointer, "The callback answered nothing where a value is required.");
  }
  return resolved;
}

bool ProxyOperation::boolean(poly_value result) const { return required(result)->as_boolean(); }

int64_t ProxyOperation::integer(poly_value result) const { return required(result)->as_long(); }

int32_t ProxyOperation::int32(poly_value result) const { return required(result)->as_int(); }

std::string ProxyOperation::text(poly_value result) const { return required(result)->as_string(); }

}  // namespace scriptrunner
