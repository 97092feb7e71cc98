/*
 * Answers the engine's requests on a proxy over an Object_bridge: listing, testing, reading and
 * writing members, and iterating over their names. The tags reach the object through the proxy's
 * holder. Those that build engine values themselves go through the polyglot handlers, and those
 * that work with shcore::Value go through the native ones. create_wrapper picks the iterable or
 * the plain form of the proxy from m_iterable, and both use the same callback table.
 */
#include "native_wrappers/polyglot_object_wrapper.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "native_wrappers/polyglot_handlers.h"
#include "native_wrappers/polyglot_iterator_wrapper.h"
#include "native_wrappers/polyglot_method_wrapper.h"
#include "utils/polyglot_error.h"

namespace shcore::polyglot {

namespace {

using Holder = Polyglot_object_wrapper::Holder;

// Walks a copy of an object's member names, each as a one-element array.
class Object_iterator : public IPolyglot_iterator {
 public:
  explicit Object_iterator(std::vector<std::string> names) : m_names(std::move(names)) {}

  [[nodiscard]] bool has_next() const override { return m_position < m_names.size(); }

  // Past the end it answers a null value and leaves the position alone. For the names a and b the
  // calls give [a], [b], then null.
  shcore::Value get_next() override {
    if (!has_next()) return shcore::Value(nullptr);
    return shcore::Value(std::make_shared<shcore::Value::Array_type>(
        shcore::Value::Array_type{shcore::Value(m_names[m_position++])}));
  }

 private:
  std::vector<std::string> m_names;
  std::size_t m_position = 0;
};

// The position a key names in an indexed object, if it names one.
std::optional<std::size_t> index_of(const Object_bridge& object, const shcore::Value& key) {
  if (!object.is_indexed()) return std::nullopt;
  try {
    // The comparison with length() comes before the cast, so the value is sure to fit in size_t.
    // In an object of length 3, key 2 gives position 2 and key 3 gives none.
    const std::uint64_t index = key.as_uint();
    if (index < object.length()) return static_cast<std::size_t>(index);
  } catch (const shcore::Type_error&) {
    // A key that is no number names no position.
  }
  return std::nullopt;
}

struct Get_member_keys {
  static constexpr std::string_view name = "getMemberKeys";
  static poly_value call(Holder& holder) {
    const auto language = holder.language();
    std::vector<poly_value> keys;
    const std::string* previous = nullptr;
    const std::vector<std::string> members = holder.data()->get_members();
    for (const std::string& member : members) {
      // Only neighbours are compared: a, a, b is listed as a, b, while a, b, a keeps all three.
      // previous points into members, which does not change during the loop, so the pointer stays
      // valid.
      if (previous != nullptr && *previous == member) continue;
      keys.push_back(poly_string(language->thread(), language->context(), member));
      previous = &member;
    }
    return poly_array(language->thread(), language->context(), keys);
  }
};

struct Has_member {
  static constexpr std::string_view name = "hasMember";
  static constexpr std::size_t argc = 1;
  static shcore::Value call(Holder& holder, const std::vector<shcore::Value>& args) {
    const Object_bridge& object = *holder.data();
    return shcore::Value(object.has_member(args[0].as_string()) ||
                         index_of(object, args[0]).has_value());
  }
};

struct Put_member {
  static constexpr std::string_view name = "putMember";
  static constexpr std::size_t argc = 2;
  static shcore::Value call(Holder& holder, const std::vector<shcore::Value>& args) {
    // The write goes by name. An object that does not override this set_member ignores it, since
    // the base version does nothing.
    holder.data()->set_member(args[0].as_string(), args[1]);
    return {};
  }
};

struct Get_member {
  static constexpr std::string_view name = "getMember";
  static constexpr std::size_t argc = 1;
  static poly_value call(Holder& holder, const std::vector<poly_value>& args) {
    const auto language = holder.language();
    const std::shared_ptr<Object_bridge>& object = holder.data();
    const shcore::Value key = language->convert(args[0]);
    const std::string name = key.as_string();
    // The order decides what wins: a method, then a named member, then a position. Methods must
    // come first because the base has_member() is also true for their names, and get_member(name)
    // would then be asked for a value. Each read of a method makes a new function that shares the
    // object and so keeps it alive.
    if (object->has_method(name)) {
      return Polyglot_method_wrapper(language).wrap(std::make_shared<Object_method>(object, name));
    }
    if (object->has_member(name)) return language->convert(object->get_member(name));
    if (const auto index = index_of(*object, key)) {
      return language->convert(object->get_member(*index));
    }
    return language->undefined();
  }
};

struct Get_iterator {
  static constexpr std::string_view name = "getIterator";
  static poly_value call(Holder& holder) {
    return Polyglot_iterator_wrapper(holder.language())
        .wrap(std::make_shared<Object_iterator>(holder.data()->get_members()));
  }
};

}  // namespace

// Entries match the fields of Callbacks by position, and the fields have one type, so a swapped
// pair would still compile.
const Polyglot_object_wrapper::Callbacks Polyglot_object_wrapper::k_callbacks = {
    polyglot_handler_no_args<Holder, Get_member_keys>,
    native_handler_fixed_args<Holder, Has_member>,
    native_handler_fixed_args<Holder, Put_member>,
    polyglot_handler_fixed_args<Holder, Get_member>,
    polyglot_handler_no_args<Holder, Get_iterator>,
    handler_release_collectable,
};

poly_value Polyglot_object_wrapper::create_wrapper(poly_thread thread, poly_context context,
                                                   ICollectable* collectable) const {
  const Callbacks& c = k_callbacks;
  poly_value proxy = nullptr;
  // No remove callback: a script cannot delete what a native object offers.
  const poly_status status =
      m_iterable
          ? poly_create_proxy_iterable_object(thread, context, collectable, c.get_member_keys,
                                              c.has_member, c.put_member, c.get_member, nullptr,
                                              c.get_iterator, c.destroy, &proxy)
          : poly_create_proxy_object(thread, context, collectable, c.get_member_keys, c.has_member,
                                     c.put_member, c.get_member, nullptr, c.destroy, &proxy);
  if (status != poly_ok) throw Polyglot_error(thread, status);
  return proxy;
}

}  // namespace shcore::polyglot
