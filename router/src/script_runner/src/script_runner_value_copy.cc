/*
 * Copies a value by walking it depth first: each array or map is rebuilt in a new container from
 * copies of its members, and a value of another kind is returned as it is. The depth passed down
 * the recursion bounds the walk.
 */
#include "script_runner_value_copy.h"

#include <cstddef>
#include <memory>
#include <stdexcept>

#include "script_runner_limits.h"

namespace script_runner {

namespace {

shcore::Value copy_at(const shcore::Value& value, std::size_t depth) {
  const shcore::Value_type type = value.get_type();
  if (type != shcore::Value_type::Array && type != shcore::Value_type::Map) return value;
  // The outermost container has depth 0, so k_max_nesting_depth nested containers pass and one
  // more throws, even an empty one.
  if (depth >= k_max_nesting_depth) throw std::invalid_argument(k_nested_too_deeply);
  if (type == shcore::Value_type::Array) {
    auto array = std::make_shared<shcore::Value::Array_type>();
    for (const shcore::Value& element : *value.as_array()) {
      array->push_back(copy_at(element, depth + 1));
    }
    return shcore::Value(array);
  }
  auto map = shcore::make_dict();
  for (const auto& [key, member] : *value.as_map()) map->emplace(key, copy_at(member, depth + 1));
  return shcore::Value(map);
}

}  // namespace

shcore::Value deep_copy(const shcore::Value& value) { return copy_at(value, 0); }

}  // namespace script_runner
