// Object_method and Polyglot_method_wrapper: a method of a native object as a script
// function; calling it calls the object's call() with the method's name and the
// converted arguments.

#ifndef ROUTER_SRC_SCRIPT_RUNNER_SRC_NATIVE_WRAPPERS_POLYGLOT_METHOD_WRAPPER_H_
#define ROUTER_SRC_SCRIPT_RUNNER_SRC_NATIVE_WRAPPERS_POLYGLOT_METHOD_WRAPPER_H_

#include <memory>
#include <string>
#include <utility>

#include "native_wrappers/polyglot_native_wrapper.h"
#include "native_wrappers/polyglot_object_bridge.h"

namespace shcore::polyglot {

struct Object_method {
  Object_method(std::shared_ptr<Object_bridge> object, std::string name)
      : object(std::move(object)), name(std::move(name)) {}

  std::shared_ptr<Object_bridge> object;
  std::string name;
};

class Polyglot_method_wrapper
    : public Polyglot_native_wrapper<Object_method, Collectable_type::Method> {
 public:
  using Polyglot_native_wrapper::Polyglot_native_wrapper;

  // The proxy's operations, in the order the engine takes them.
  struct Callbacks {
    poly_callback call, destroy;
  };
  static const Callbacks k_callbacks;

  poly_value create_wrapper(poly_thread thread, poly_context context,
                            ICollectable* collectable) const override;
};

}  // namespace shcore::polyglot

#endif  // ROUTER_SRC_SCRIPT_RUNNER_SRC_NATIVE_WRAPPERS_POLYGLOT_METHOD_WRAPPER_H_
