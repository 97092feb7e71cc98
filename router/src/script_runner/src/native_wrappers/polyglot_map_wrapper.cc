/*
 * Lets scripts read, change and iterate a native map in place: the callbacks work on the shared
 * map itself, so a change made by a script is seen by native code and the other way round.
 * Iteration runs through a second proxy over a Map_iterator, which finds its place again by key at
 * each step.
 */
#include "native_wrappers/polyglot_map_wrapper.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "native_wrappers/polyglot_handlers.h"
#include "native_wrappers/polyglot_iterator_wrapper.h"
#include "utils/polyglot_error.h"

namespace shcore::polyglot {

namespace {

using Holder = Polyglot_map_wrapper::Holder;
using Map = shcore::Value::Map_type;

// Walks a live map in key order. It keeps the map alive and remembers the last key it
// gave, so that a script may change the map while it iterates: each step goes to the first
// key after that one, skipping deleted entries and visiting ones added further on.
class Map_iterator : public IPolyglot_iterator {
 public:
  explicit Map_iterator(std::shared_ptr<Map> map) : m_map(std::move(map)) {}

  // Testing does not advance the iterator, so repeated calls give the same answer while the map is
  // unchanged.
  [[nodiscard]] bool has_next() const override { return next() != m_map->end(); }

  shcore::Value get_next() override {
    const auto entry = next();
    // The end is tested again here because the map may have shrunk since has_next() was called.
    if (entry == m_map->end()) return shcore::Value(nullptr);
    // The key is copied, so it stays usable after its entry is deleted.
    m_last_key = entry->first;
    // Each step gives a two-element array of key and value.
    return shcore::Value(std::make_shared<shcore::Value::Array_type>(
        shcore::Value::Array_type{shcore::Value(entry->first), entry->second}));
  }

 private:
  [[nodiscard]] Map::const_iterator next() const {
    // With keys a, c, d and last key a, the next is c; if c is deleted it is d, and if b is added
    // it is b. A key added before a is not visited. With no last key yet, the walk starts at the
    // first entry.
    return m_last_key ? m_map->upper_bound(*m_last_key) : m_map->cbegin();
  }

  std::shared_ptr<Map> m_map;
  std::optional<std::string> m_last_key;
};

struct Get_member_keys {
  static constexpr std::string_view name = "getMemberKeys";
  static poly_value call(Holder& holder) {
    const auto language = holder.language();
    std::vector<poly_value> keys;
    keys.reserve(holder.data()->size());
    for (const auto& entry : *holder.data()) {
      keys.push_back(poly_string(language->thread(), language->context(), entry.first));
    }
    // The array is a snapshot of the keys; later changes to the map do not alter it.
    return poly_array(language->thread(), language->context(), keys);
  }
};

struct Has_member {
  static constexpr std::string_view name = "hasMember";
  static constexpr std::size_t argc = 1;
  static shcore::Value call(Holder& holder, const std::vector<shcore::Value>& args) {
    return shcore::Value(holder.data()->count(args[0].as_string()) != 0);
  }
};

struct Put_member {
  static constexpr std::string_view name = "putMember";
  static constexpr std::size_t argc = 2;
  static shcore::Value call(Holder& holder, const std::vector<shcore::Value>& args) {
    // An existing key gets the new value, and a missing one is added.
    holder.data()->insert_or_assign(args[0].as_string(), args[1]);
    return {};
  }
};

struct Get_member {
  static constexpr std::string_view name = "getMember";
  static constexpr std::size_t argc = 1;
  static shcore::Value call(Holder& holder, const std::vector<shcore::Value>& args) {
    const auto entry = holder.data()->find(args[0].as_string());
    // Looking up a missing key gives a default value and adds no entry, as operator[] would.
    return entry == holder.data()->end() ? shcore::Value() : entry->second;
  }
};

struct Remove {
  static constexpr std::string_view name = "remove";
  static constexpr std::size_t argc = 1;
  static shcore::Value call(Holder& holder, const std::vector<shcore::Value>& args) {
    // The answer is true only if the key was present.
    return shcore::Value(holder.data()->erase(args[0].as_string()) != 0);
  }
};

struct Get_iterator {
  static constexpr std::string_view name = "getIterator";
  static poly_value call(Holder& holder) {
    // The iterator shares ownership of the map, so it keeps working even if the map's own proxy is
    // released first.
    return Polyglot_iterator_wrapper(holder.language())
        .wrap(std::make_shared<Map_iterator>(holder.data()));
  }
};

}  // namespace

// The two polyglot handlers serve the operations that build script values themselves; the native
// ones convert arguments and results. The entries must follow the field order of Callbacks.
const Polyglot_map_wrapper::Callbacks Polyglot_map_wrapper::k_callbacks = {
    polyglot_handler_no_args<Holder, Get_member_keys>,
    native_handler_fixed_args<Holder, Has_member>,
    native_handler_fixed_args<Holder, Put_member>,
    native_handler_fixed_args<Holder, Get_member>,
    native_handler_fixed_args<Holder, Remove>,
    polyglot_handler_no_args<Holder, Get_iterator>,
    handler_release_collectable,
};

poly_value Polyglot_map_wrapper::create_wrapper(poly_thread thread, poly_context context,
                                                ICollectable* collectable) const {
  const Callbacks& c = k_callbacks;
  poly_value proxy = nullptr;
  const poly_status status = poly_create_proxy_iterable_object(
      thread, context, collectable, c.get_member_keys, c.has_member, c.put_member, c.get_member,
      c.remove, c.get_iterator, c.destroy, &proxy);
  if (status != poly_ok) throw Polyglot_error(thread, status);
  return proxy;
}

}  // namespace shcore::polyglot
