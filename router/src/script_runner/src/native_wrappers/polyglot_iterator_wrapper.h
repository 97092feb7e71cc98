// IPolyglot_iterator and Polyglot_iterator_wrapper: a native iterator as a script
// iterator, which is what a script's for...of walks over a map or an iterable object.

#ifndef ROUTER_SRC_SCRIPT_RUNNER_SRC_NATIVE_WRAPPERS_POLYGLOT_ITERATOR_WRAPPER_H_
#define ROUTER_SRC_SCRIPT_RUNNER_SRC_NATIVE_WRAPPERS_POLYGLOT_ITERATOR_WRAPPER_H_

#include "native_wrappers/polyglot_native_wrapper.h"
#include "script_runner_value.h"

namespace shcore::polyglot {

class IPolyglot_iterator {
 public:
  [[nodiscard]] virtual bool has_next() const = 0;
  // The next element; Null at the end.
  virtual shcore::Value get_next() = 0;
  virtual ~IPolyglot_iterator() = default;
};

class Polyglot_iterator_wrapper
    : public Polyglot_native_wrapper<IPolyglot_iterator, Collectable_type::Iterator> {
 public:
  using Polyglot_native_wrapper::Polyglot_native_wrapper;

  // The proxy's operations, in the order the engine takes them.
  struct Callbacks {
    poly_callback has_next, get_next, destroy;
  };
  static const Callbacks k_callbacks;

  poly_value create_wrapper(poly_thread thread, poly_context context,
                            ICollectable* collectable) const override;
};

}  // namespace shcore::polyglot

#endif  // ROUTER_SRC_SCRIPT_RUNNER_SRC_NATIVE_WRAPPERS_POLYGLOT_ITERATOR_WRAPPER_H_
