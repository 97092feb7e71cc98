/*
 * Lets a script step through a native iterator with two callbacks, one that tests for an element
 * and one that fetches it. Both answer with a native value, which the handler converts through the
 * holder's language. The holder travels as the proxy's data pointer and shares ownership of the
 * iterator.
 */
#include "native_wrappers/polyglot_iterator_wrapper.h"

#include <string_view>

#include "native_wrappers/polyglot_handlers.h"
#include "utils/polyglot_error.h"

namespace shcore::polyglot {

namespace {

using Holder = Polyglot_iterator_wrapper::Holder;

struct Has_next {
  static constexpr std::string_view name = "hasNext";
  static shcore::Value call(Holder& holder) { return shcore::Value(holder.data()->has_next()); }
};

struct Get_next {
  static constexpr std::string_view name = "getNext";
  static shcore::Value call(Holder& holder) { return holder.data()->get_next(); }
};

}  // namespace

// The order must match the fields of Callbacks: they share one type, so the compiler would accept
// a swap.
const Polyglot_iterator_wrapper::Callbacks Polyglot_iterator_wrapper::k_callbacks = {
    native_handler_no_args<Holder, Has_next>,
    native_handler_no_args<Holder, Get_next>,
    handler_release_collectable,
};

poly_value Polyglot_iterator_wrapper::create_wrapper(poly_thread thread, poly_context context,
                                                     ICollectable* collectable) const {
  poly_value proxy = nullptr;
  const poly_status status =
      poly_create_proxy_iterator(thread, context, collectable, k_callbacks.has_next,
                                 k_callbacks.get_next, k_callbacks.destroy, &proxy);
  if (status != poly_ok) throw Polyglot_error(thread, status);
  return proxy;
}

}  // namespace shcore::polyglot
