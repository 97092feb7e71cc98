// Polyglot_array_wrapper: a native array of values as a script array (Array.isArray,
// length, index access, JSON.stringify and iteration by index). Elements are converted
// when a script reads them; a set past the end fills the gap with undefined.

#ifndef ROUTER_SRC_SCRIPT_RUNNER_SRC_NATIVE_WRAPPERS_POLYGLOT_ARRAY_WRAPPER_H_
#define ROUTER_SRC_SCRIPT_RUNNER_SRC_NATIVE_WRAPPERS_POLYGLOT_ARRAY_WRAPPER_H_

#include <cstdint>

#include "native_wrappers/polyglot_native_wrapper.h"
#include "script_runner_value.h"

namespace shcore::polyglot {

class Polyglot_array_wrapper
    : public Polyglot_native_wrapper<shcore::Value::Array_type, Collectable_type::Array> {
 public:
  // A set this many elements or more past the end is refused: the native memory it would
  // take is not counted against the script heap.
  static constexpr std::uint64_t k_max_growth = std::uint64_t{1} << 20;

  using Polyglot_native_wrapper::Polyglot_native_wrapper;

  // The proxy's operations, in the order the engine takes them.
  struct Callbacks {
    poly_callback get, set, remove, get_size, destroy;
  };
  static const Callbacks k_callbacks;

  poly_value create_wrapper(poly_thread thread, poly_context context,
                            ICollectable* collectable) const override;
};

}  // namespace shcore::polyglot

#endif  // ROUTER_SRC_SCRIPT_RUNNER_SRC_NATIVE_WRAPPERS_POLYGLOT_ARRAY_WRAPPER_H_
