// Exports: native functions and callback information.
#include <algorithm>
#include <memory>

#include "script_engine/callback_info.h"
#include "script_engine/native_function.h"
#include "script_engine/value_access.h"
#include "scriptrunner/poly_api.h"

using scriptrunner::CallbackInfo;
using scriptrunner::create_function_value;
using scriptrunner::enter;
using scriptrunner::fetch_as;
using scriptrunner::IsolateThread;
using scriptrunner::null_check;
using scriptrunner::PolyglotNativeFunction;
using scriptrunner::to_handle;

extern "C" {

// Turns a C callback and its data pointer into a script value, and lets the running callback read
// what it was called with. Creation passes create_function_value a factory that makes the
// PolyglotNativeFunction. The callback then hands its callback_info to poly_get_callback_info to
// get its arguments and the data pointer.
POLY_EXPORT poly_status poly_create_function(poly_thread thread, poly_context context,
                                             poly_callback callback, void* data,
                                             poly_value* value) {
  return create_function_value(thread, __func__, context, callback, value, [&](IsolateThread&) {
    return std::make_shared<PolyglotNativeFunction>(callback, data);
  });
}

POLY_EXPORT poly_status poly_get_callback_info(poly_thread thread, poly_callback_info callback_info,
                                               size_t* argc, poly_value* argv, void** data) {
  return enter(thread, __func__, [&](IsolateThread& t) {
    null_check(callback_info, "callback_info");
    null_check(argc, "argc");
    null_check(data, "data");
    auto info = fetch_as<CallbackInfo>(t, callback_info);
    const auto& arguments = info->arguments();
    if (argv == nullptr) {
      *argc = arguments.size();
    } else {
      // With an array, *argc is the capacity on entry and the copied count on return. For 5
      // arguments, a capacity of 3 copies 3 and sets *argc to 3, while a capacity of 8 copies 5.
      // Only the query with a null argv reports the full count.
      const size_t copied = std::min(*argc, arguments.size());
      *argc = copied;
      for (size_t i = 0; i < copied; ++i) argv[i] = to_handle(arguments[i]);
    }
    *data = info->data();
  });
}

}  // extern "C"
