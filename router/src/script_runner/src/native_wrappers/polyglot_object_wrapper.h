// Polyglot_object_wrapper: a native object (Object_bridge) as a script object. A member
// that names a method is a script function calling it; another member of the object gives
// its value; an indexed object (a row) also answers to positions. The iterable form walks
// the member names with for...of. Scripts cannot delete members.

#ifndef ROUTER_SRC_SCRIPT_RUNNER_SRC_NATIVE_WRAPPERS_POLYGLOT_OBJECT_WRAPPER_H_
#define ROUTER_SRC_SCRIPT_RUNNER_SRC_NATIVE_WRAPPERS_POLYGLOT_OBJECT_WRAPPER_H_

#include <memory>

#include "native_wrappers/polyglot_native_wrapper.h"
#include "native_wrappers/polyglot_object_bridge.h"

namespace shcore::polyglot {

class Polyglot_object_wrapper
    : public Polyglot_native_wrapper<Object_bridge, Collectable_type::Object> {
 public:
  Polyglot_object_wrapper(std::weak_ptr<Polyglot_language> language, bool iterable)
      : Polyglot_native_wrapper(std::move(language)), m_iterable(iterable) {}

  // The proxy's operations, in the order the engine takes them.
  struct Callbacks {
    // get_iterator serves the iterable form only.
    poly_callback get_member_keys, has_member, put_member, get_member, get_iterator, destroy;
  };
  static const Callbacks k_callbacks;

  poly_value create_wrapper(poly_thread thread, poly_context context,
                            ICollectable* collectable) const override;

 private:
  bool m_iterable;
};

}  // namespace shcore::polyglot

#endif  // ROUTER_SRC_SCRIPT_RUNNER_SRC_NATIVE_WRAPPERS_POLYGLOT_OBJECT_WRAPPER_H_
