/*
 * Presents a native array to scripts as an engine proxy. create_wrapper gives the engine the
 * collectable and a table of callbacks; an access by the script then goes through a handler
 * template to one of the structs below, which work directly on the array in the holder, so a
 * script's write changes the native array itself.
 */
#include "native_wrappers/polyglot_array_wrapper.h"

#include <stdexcept>
#include <string_view>
#include <vector>

#include "native_wrappers/polyglot_handlers.h"
#include "utils/polyglot_error.h"

namespace shcore::polyglot {

namespace {

using Holder = Polyglot_array_wrapper::Holder;
using Array = shcore::Value::Array_type;

struct Get {
  static constexpr std::string_view name = "get";
  static constexpr std::size_t argc = 1;
  static shcore::Value call(Holder& holder, const std::vector<shcore::Value>& args) {
    const Array& array = *holder.data();
    const std::uint64_t index = args[0].as_uint();
    // Reading past the end gives undefined, as with a script array.
    return index < array.size() ? array[index] : shcore::Value();
  }
};

struct Set {
  static constexpr std::string_view name = "set";
  static constexpr std::size_t argc = 2;
  static shcore::Value call(Holder& holder, const std::vector<shcore::Value>& args) {
    Array& array = *holder.data();
    const std::uint64_t index = args[0].as_uint();
    if (index < array.size()) {
      array[index] = args[1];
    } else {
      // The index is at least the size here, so the subtraction cannot wrap. One write can
      // therefore add at most k_max_growth elements.
      if (index - array.size() >= Polyglot_array_wrapper::k_max_growth) {
        throw std::out_of_range("Array index out of range");
      }
      // Fills the gap with undefined: with size 3 and index 5, elements 3 and 4 are padding, the
      // value lands at 5 and the size becomes 6.
      array.resize(index);
      array.push_back(args[1]);
    }
    return {};
  }
};

struct Remove {
  static constexpr std::string_view name = "remove";
  static constexpr std::size_t argc = 1;
  static shcore::Value call(Holder& holder, const std::vector<shcore::Value>& args) {
    Array& array = *holder.data();
    const std::uint64_t index = args[0].as_uint();
    if (index >= array.size()) return shcore::Value(false);
    // Later elements move down by one, so no hole remains.
    array.erase(array.begin() + static_cast<Array::difference_type>(index));
    return shcore::Value(true);
  }
};

struct Get_size {
  static constexpr std::string_view name = "getSize";
  static shcore::Value call(Holder& holder) {
    return shcore::Value(static_cast<std::uint64_t>(holder.data()->size()));
  }
};

}  // namespace

// Filled by position, so the order must follow the fields of Callbacks.
const Polyglot_array_wrapper::Callbacks Polyglot_array_wrapper::k_callbacks = {
    native_handler_fixed_args<Holder, Get>,
    native_handler_fixed_args<Holder, Set>,
    native_handler_fixed_args<Holder, Remove>,
    native_handler_no_args<Holder, Get_size>,
    handler_release_collectable,
};

poly_value Polyglot_array_wrapper::create_wrapper(poly_thread thread, poly_context context,
                                                  ICollectable* collectable) const {
  const Callbacks& c = k_callbacks;
  poly_value proxy = nullptr;
  // No iterator: the engine walks an array proxy by index.
  const poly_status status = poly_create_proxy_array(
      thread, context, collectable, c.get, c.set, c.remove, c.get_size, nullptr, c.destroy, &proxy);
  if (status != poly_ok) throw Polyglot_error(thread, status);
  return proxy;
}

}  // namespace shcore::polyglot
