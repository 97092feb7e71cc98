/*
 * Serves a script's reads of column metadata from one table that pairs each property name with a
 * function that reads it. The list of names given to scripts is built from that same table, so
 * listing and lookup cannot disagree, and a new property needs only a new table row. The type text
 * is computed by the caller and handed in, while the other values are read from the database
 * layer's column at each access.
 */
#include "objects/polyglot_column.h"

#include <array>
#include <utility>

namespace shcore::polyglot {

namespace {

using script_runner::db::IColumn;

// Every reader has the same signature so that the table can hold plain function pointers; each one
// ignores the argument it does not need.
struct Property {
  const char* name;
  shcore::Value (*read)(const IColumn& column, const shcore::Value& type);
};

// The properties in the order scripts list them.
const std::array<Property, 11> k_properties = {{
    {"schemaName",
     [](const IColumn& c, const shcore::Value&) { return shcore::Value(c.get_schema()); }},
    {"tableName",
     [](const IColumn& c, const shcore::Value&) { return shcore::Value(c.get_table_name()); }},
    {"tableLabel",
     [](const IColumn& c, const shcore::Value&) { return shcore::Value(c.get_table_label()); }},
    {"columnName",
     [](const IColumn& c, const shcore::Value&) { return shcore::Value(c.get_column_name()); }},
    {"columnLabel",
     [](const IColumn& c, const shcore::Value&) { return shcore::Value(c.get_column_label()); }},
    {"type", [](const IColumn&, const shcore::Value& type) { return type; }},
    {"length",
     [](const IColumn& c, const shcore::Value&) { return shcore::Value(c.get_length()); }},
    {"fractionalDigits",
     [](const IColumn& c, const shcore::Value&) { return shcore::Value(c.get_fractional()); }},
    {"numberSigned",
     [](const IColumn& c, const shcore::Value&) {
       // A column that is not numeric reports false here, even though it is not unsigned either.
       return shcore::Value(c.is_numeric() && !c.is_unsigned());
     }},
    {"zeroFill",
     [](const IColumn& c, const shcore::Value&) { return shcore::Value(c.is_zerofill()); }},
    {"flags", [](const IColumn& c, const shcore::Value&) { return shcore::Value(c.get_flags()); }},
}};

// Must stay below k_properties: objects of one source file are initialized in order of definition,
// and this one reads that table.
const std::vector<std::string> k_property_names = [] {
  std::vector<std::string> names;
  for (const Property& property : k_properties) names.emplace_back(property.name);
  return names;
}();

}  // namespace

Column::Column(std::shared_ptr<script_runner::db::IColumn> column, shcore::Value type)
    : m_column(std::move(column)), m_type(std::move(type)) {}

const std::vector<std::string>* Column::properties() const { return &k_property_names; }

shcore::Value Column::get_member(const std::string& name) const {
  for (const Property& property : k_properties) {
    if (name == property.name) return property.read(*m_column, m_type);
  }
  return {};
}

}  // namespace shcore::polyglot
