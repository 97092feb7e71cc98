// Polyglot_map_wrapper: a native map as a script object whose members are the map's
// entries, iterable with for...of as [key, value] pairs in key order. A script's changes
// reach the native map.

#ifndef ROUTER_SRC_SCRIPT_RUNNER_SRC_NATIVE_WRAPPERS_POLYGLOT_MAP_WRAPPER_H_
#define ROUTER_SRC_SCRIPT_RUNNER_SRC_NATIVE_WRAPPERS_POLYGLOT_MAP_WRAPPER_H_

#include "native_wrappers/polyglot_native_wrapper.h"
#include "script_runner_value.h"

namespace shcore::polyglot {

class Polyglot_map_wrapper
    : public Polyglot_native_wrapper<shcore::Value::Map_type, Collectable_type::Map> {
 public:
  using Polyglot_native_wrapper::Polyglot_native_wrapper;

  // The proxy's operations, in the order the engine takes them.
  struct Callbacks {
    poly_callback get_member_keys, has_member, put_member, get_member, remove, get_iterator,
        destroy;
  };
  static const Callbacks k_callbacks;

  poly_value create_wrapper(poly_thread thread, poly_context context,
                            ICollectable* collectable) const override;
};

}  // namespace shcore::polyglot

#endif  // ROUTER_SRC_SCRIPT_RUNNER_SRC_NATIVE_WRAPPERS_POLYGLOT_MAP_WRAPPER_H_
