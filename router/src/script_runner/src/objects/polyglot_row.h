// Row: the script object that holds the values of one fetched row, converted at once from
// the database layer's row, with the column labels of its result set. Scripts read a field
// by name (the first field of that exact name), by position, or with getField, which fails
// for a name no field has; the member "length" is the number of fields, whatever the
// columns are called.
//
// Used on the thread of the script that fetched it.

#ifndef ROUTER_SRC_SCRIPT_RUNNER_SRC_OBJECTS_POLYGLOT_ROW_H_
#define ROUTER_SRC_SCRIPT_RUNNER_SRC_OBJECTS_POLYGLOT_ROW_H_

#include <cstddef>
#include <string>
#include <vector>

#include "native_wrappers/polyglot_object_bridge.h"
#include "script_runner_db_interface.h"
#include "script_runner_value.h"

namespace shcore::polyglot {

class Row : public Object_bridge {
 public:
  // Converts every field of `row`: NULL to Null; text types to String; Decimal to its text;
  // Integer, UInteger and Bit to numbers; Float and Double to Float; Date, Time and DateTime
  // to Date objects; Bytes, Geometry and Vector to Binary. Throws what the row's getters
  // throw (a value out of range) or the Date's parse error, and std::invalid_argument when
  // the number of names is not the number of fields.
  Row(std::vector<std::string> names, const script_runner::db::IRow& row);

  [[nodiscard]] std::string class_name() const override { return "Row"; }

  // The field names, in column order.
  [[nodiscard]] const std::vector<std::string>* properties() const override { return &m_names; }
  // "getField".
  [[nodiscard]] const std::vector<std::string>* methods() const override;

  // True for "length", "getField" and every field name.
  [[nodiscard]] bool has_member(const std::string& name) const override;

  [[nodiscard]] bool is_indexed() const override { return true; }
  [[nodiscard]] std::size_t length() const override { return m_values.size(); }

  // The value at the position; undefined beyond the last.
  [[nodiscard]] shcore::Value get_member(std::size_t index) const override;
  // "length" gives the number of fields; any other name the value of the first field so
  // named, or undefined.
  [[nodiscard]] shcore::Value get_member(const std::string& name) const override;

  // "getField" with a field name gives get_field; other names give undefined. Throws
  // std::invalid_argument unless getField has exactly one argument.
  shcore::Value call(const std::string& name, const std::vector<shcore::Value>& args) override;

  // The value of the first field of exactly that name. Throws a Script_runner_exception of
  // type "InvalidMemberException" when there is none.
  [[nodiscard]] shcore::Value get_field(const std::string& name) const;

  // Every field's name and value; of two fields with the same name the first stays.
  [[nodiscard]] shcore::Value::Map_type_ref as_object() const;

 private:
  // The first field so named, or nullptr.
  [[nodiscard]] const shcore::Value* find(const std::string& name) const;

  std::vector<std::string> m_names;
  std::vector<shcore::Value> m_values;
};

}  // namespace shcore::polyglot

#endif  // ROUTER_SRC_SCRIPT_RUNNER_SRC_OBJECTS_POLYGLOT_ROW_H_
