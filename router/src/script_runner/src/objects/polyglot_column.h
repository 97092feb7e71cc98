// Column: the script object that describes one column of a result (its schema, table and
// column names and labels, type text, length, fractional digits, signedness, zero fill and
// flags) over the database layer's column metadata. It has properties only, no methods.
// A result builds one per column for its column cache.
//
// A Column never changes after construction.

#ifndef ROUTER_SRC_SCRIPT_RUNNER_SRC_OBJECTS_POLYGLOT_COLUMN_H_
#define ROUTER_SRC_SCRIPT_RUNNER_SRC_OBJECTS_POLYGLOT_COLUMN_H_

#include <memory>
#include <string>
#include <vector>

#include "native_wrappers/polyglot_object_bridge.h"
#include "script_runner_db_interface.h"
#include "script_runner_value.h"

namespace shcore::polyglot {

class Column : public Object_bridge {
 public:
  // `type` is the type text that the result computed for the column. REQUIRES: `column` is
  // not null.
  Column(std::shared_ptr<script_runner::db::IColumn> column, shcore::Value type);

  [[nodiscard]] std::string class_name() const override { return "Column"; }

  // "schemaName", "tableName", "tableLabel", "columnName", "columnLabel", "type", "length",
  // "fractionalDigits", "numberSigned", "zeroFill", "flags".
  [[nodiscard]] const std::vector<std::string>* properties() const override;

  using Object_bridge::get_member;
  // The property's value; undefined for any other name.
  [[nodiscard]] shcore::Value get_member(const std::string& name) const override;

 private:
  std::shared_ptr<script_runner::db::IColumn> m_column;
  shcore::Value m_type;
};

}  // namespace shcore::polyglot

#endif  // ROUTER_SRC_SCRIPT_RUNNER_SRC_OBJECTS_POLYGLOT_COLUMN_H_
