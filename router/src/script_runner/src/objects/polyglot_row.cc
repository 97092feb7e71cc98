/*
 * Converts a fetched database row into script values while it is being constructed, and then
 * answers lookups from its own copies, without touching the database row again. Names and values
 * are two parallel vectors, and lookup by name goes through one search that takes the first match.
 */
#include "objects/polyglot_row.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <utility>

#include "objects/polyglot_date.h"
#include "utils/script_runner_exception.h"

namespace shcore::polyglot {

namespace {

using script_runner::db::IRow;
using script_runner::db::Type;

const std::vector<std::string> k_methods = {"getField"};

class Invalid_member_exception : public Script_runner_exception {
 public:
  explicit Invalid_member_exception(const std::string& message)
      : Script_runner_exception("InvalidMemberException", message) {}
};

shcore::Value field_value(const IRow& row, std::uint32_t index) {
  const Type type = row.get_type(index);
  // Must come before the switch, so that no typed getter is called for a NULL field.
  if (row.is_null(index)) return shcore::Value(nullptr);
  switch (type) {
    case Type::Null:
      return shcore::Value(nullptr);
    case Type::String:
    case Type::Json:
    case Type::Enum:
    case Type::Set:
      return shcore::Value(row.get_string(index));
    case Type::Decimal:
      // Handed over as text, since a floating-point number could not hold every decimal exactly.
      return shcore::Value(row.get_as_string(index));
    case Type::Integer:
      return shcore::Value(row.get_int(index));
    case Type::UInteger:
      return shcore::Value(row.get_uint(index));
    case Type::Bit:
      return shcore::Value(row.get_bit(index).first);
    case Type::Float:
      return shcore::Value(row.get_float(index));
    case Type::Double:
      return shcore::Value(row.get_double(index));
    case Type::Date:
    case Type::Time:
    case Type::DateTime:
      // A text that Date cannot parse throws here and so fails the construction of the whole Row.
      return shcore::Value(std::make_shared<Date>(Date::unrepr(row.get_string(index))));
    case Type::Bytes:
    case Type::Geometry:
    case Type::Vector:
      return shcore::Value(row.get_string(index), true);
  }
  // Reached only by a type value without a case above.
  throw std::logic_error("Unknown type");
}

}  // namespace

Row::Row(std::vector<std::string> names, const IRow& row) : m_names(std::move(names)) {
  const std::uint32_t count = row.num_fields();
  // Equal sizes are what lets find and as_object use a position in one vector as an index into the
  // other.
  if (m_names.size() != count) {
    throw std::invalid_argument("Row of " + std::to_string(count) + " fields given " +
                                std::to_string(m_names.size()) + " names");
  }
  m_values.reserve(count);
  for (std::uint32_t i = 0; i < count; ++i) m_values.push_back(field_value(row, i));
}

const std::vector<std::string>* Row::methods() const { return &k_methods; }

bool Row::has_member(const std::string& name) const {
  return name == "length" || has_method(name) || find(name) != nullptr;
}

shcore::Value Row::get_member(std::size_t index) const {
  return index < m_values.size() ? m_values[index] : shcore::Value();
}

shcore::Value Row::get_member(const std::string& name) const {
  // Tested first, so a column labelled "length" is hidden here; its value is still reachable by
  // position or through getField.
  if (name == "length") return shcore::Value(static_cast<std::int64_t>(m_values.size()));
  const shcore::Value* value = find(name);
  return value != nullptr ? *value : shcore::Value();
}

shcore::Value Row::call(const std::string& name, const std::vector<shcore::Value>& args) {
  if (name != "getField") return {};
  if (args.size() != 1) throw std::invalid_argument("getField(...) takes 1 argument");
  return get_field(args[0].as_string());
}

// Differs from get_member in two ways: an unknown name throws instead of giving undefined, and
// "length" is looked up like any other label.
shcore::Value Row::get_field(const std::string& name) const {
  const shcore::Value* value = find(name);
  if (value == nullptr) throw Invalid_member_exception("Field " + name + " does not exist");
  return *value;
}

shcore::Value::Map_type_ref Row::as_object() const {
  auto map = shcore::make_dict();
  // emplace leaves an existing key alone: two fields named "id" with values 1 and 2 give a map
  // with "id" as 1.
  for (std::size_t i = 0; i < m_values.size(); ++i) map->emplace(m_names[i], m_values[i]);
  return map;
}

// The pointer refers into m_values and is valid only as long as this Row lives.
const shcore::Value* Row::find(const std::string& name) const {
  const auto it = std::find(m_names.begin(), m_names.end(), name);
  return it == m_names.end() ? nullptr : &m_values[static_cast<std::size_t>(it - m_names.begin())];
}

}  // namespace shcore::polyglot
