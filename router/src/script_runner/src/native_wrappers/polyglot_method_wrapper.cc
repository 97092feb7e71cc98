/*
 * Turns one method of a native object into a script function. create_wrapper gives the engine the
 * holder as the function's data pointer, and Call later reads the object and the method's name
 * back from that holder and forwards the script's arguments.
 */
#include "native_wrappers/polyglot_method_wrapper.h"

#include <string_view>
#include <vector>

#include "native_wrappers/polyglot_handlers.h"
#include "utils/polyglot_error.h"

namespace shcore::polyglot {

namespace {

using Holder = Polyglot_method_wrapper::Holder;

struct Call {
  static constexpr std::string_view name = "call";
  static shcore::Value call(Holder& holder, const std::vector<shcore::Value>& args) {
    // The argument count is not checked here, so the object's call() gets args at whatever length
    // it has.
    const Object_method& method = *holder.data();
    return method.object->call(method.name, args);
  }
};

}  // namespace

const Polyglot_method_wrapper::Callbacks Polyglot_method_wrapper::k_callbacks = {
    native_handler_variable_args<Holder, Call>,
    handler_release_collectable,
};

poly_value Polyglot_method_wrapper::create_wrapper(poly_thread thread, poly_context context,
                                                   ICollectable* collectable) const {
  poly_value proxy = nullptr;
  const poly_status status = poly_create_proxy_function(thread, context, k_callbacks.call,
                                                        k_callbacks.destroy, collectable, &proxy);
  if (status != poly_ok) throw Polyglot_error(thread, status);
  return proxy;
}

}  // namespace shcore::polyglot
