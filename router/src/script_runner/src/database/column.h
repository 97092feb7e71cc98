// Column metadata of a result and the textual mappings of column types: the type names,
// the database type names that scripts see and that catalogs describe, and the texts made
// from a client field record (its flags and its type name).
//
// Every mapping reports a value it does not know with std::logic_error. All functions are
// safe to call from any thread; a Column never changes after construction.

#ifndef ROUTER_SRC_SCRIPT_RUNNER_SRC_DATABASE_COLUMN_H_
#define ROUTER_SRC_SCRIPT_RUNNER_SRC_DATABASE_COLUMN_H_

#include <cstdint>
#include <string>

#include "script_runner_db_interface.h"

namespace shcore::polyglot::database {

using script_runner::db::Type;

// "Null", "String", ... "Vector"; std::logic_error "Unknown type" for any other value.
[[nodiscard]] std::string to_string(Type type);

// The inverse of to_string, case-sensitive; std::logic_error "Unknown type <name>" otherwise.
[[nodiscard]] Type string_to_type(const std::string& type);

// The database type name of a column as scripts see it: integers by display length
// ("TinyInt", "SmallInt", "MediumInt", "Int", "BigInt"), anything else to_string(type).
[[nodiscard]] std::string type_to_dbstring(Type type, std::uint32_t length);

// The type of a column that a catalog describes by its data type name ("int") and its full
// column type ("int unsigned"), compared without regard to case. Throws std::logic_error
// "Unknown data_type: <data_type> and column_type: <column_type>" for names it does not know.
[[nodiscard]] Type dbstring_to_type(const std::string& data_type, const std::string& column_type);

// The names of the set flag bits of a client field record, each followed by a blank, and
// " unknowns=0x...." for bits without a name; empty for no bits.
[[nodiscard]] std::string field_flags_to_string(std::uint32_t flags);

// The client's name of a field type number ("LONG", "VAR_STRING", ...), "?-unknown-?" for a
// number without one.
[[nodiscard]] const char* field_type_name(int client_type);

class Column : public script_runner::db::IColumn {
 public:
  Column(std::string catalog, std::string schema, std::string table_name, std::string table_label,
         std::string column_name, std::string column_label, std::uint32_t length, int fractional,
         Type type, std::uint32_t collation, bool unsigned_, bool zerofill, bool binary,
         std::string flags, std::string dbtype);

  [[nodiscard]] const std::string& get_catalog() const override { return m_catalog; }
  [[nodiscard]] const std::string& get_schema() const override { return m_schema; }
  [[nodiscard]] const std::string& get_table_name() const override { return m_table_name; }
  [[nodiscard]] const std::string& get_table_label() const override { return m_table_label; }
  [[nodiscard]] const std::string& get_column_name() const override { return m_column_name; }
  [[nodiscard]] const std::string& get_column_label() const override { return m_column_label; }
  [[nodiscard]] std::uint32_t get_length() const override { return m_length; }
  [[nodiscard]] int get_fractional() const override { return m_fractional; }
  [[nodiscard]] Type get_type() const override { return m_type; }
  // The database type text given to the constructor, or one derived from the type, length
  // and flags when that was empty.
  [[nodiscard]] std::string get_dbtype() const override;
  [[nodiscard]] std::uint32_t get_collation() const override { return m_collation; }
  [[nodiscard]] const std::string& get_flags() const override { return m_flags; }
  [[nodiscard]] bool is_unsigned() const override { return m_unsigned; }
  [[nodiscard]] bool is_zerofill() const override { return m_zerofill; }
  [[nodiscard]] bool is_binary() const override { return m_binary; }
  // Integer, UInteger, Float, Double and Decimal.
  [[nodiscard]] bool is_numeric() const override;

 private:
  std::string m_catalog;
  std::string m_schema;
  std::string m_table_name;
  std::string m_table_label;
  std::string m_column_name;
  std::string m_column_label;
  std::uint32_t m_collation;
  std::uint32_t m_length;
  int m_fractional;
  Type m_type;
  std::string m_dbtype;
  bool m_unsigned;
  bool m_zerofill;
  bool m_binary;
  std::string m_flags;
};

// A multi-line description: name, origin and type details, one per line.
[[nodiscard]] std::string to_string(const Column& column);

}  // namespace shcore::polyglot::database

#endif  // ROUTER_SRC_SCRIPT_RUNNER_SRC_DATABASE_COLUMN_H_
