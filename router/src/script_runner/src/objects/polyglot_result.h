// PolyResult: the script object that a session's runSql gives: a result whose methods fetch
// rows as Row objects (fetchOne, fetchAll), as plain maps (fetchOneObject), and move to the
// next result set (nextResult). It keeps a column cache for the current result set: the
// column labels that its Row objects share, and a Column object per column.
//
// Used on the thread of the script that ran the statement.

#ifndef ROUTER_SRC_SCRIPT_RUNNER_SRC_OBJECTS_POLYGLOT_RESULT_H_
#define ROUTER_SRC_SCRIPT_RUNNER_SRC_OBJECTS_POLYGLOT_RESULT_H_

#include <memory>
#include <string>
#include <vector>

#include "native_wrappers/polyglot_object_bridge.h"
#include "objects/polyglot_row.h"
#include "script_runner_db_interface.h"
#include "script_runner_value.h"

namespace shcore::polyglot {

class PolyResult : public Object_bridge {
 public:
  // A null result reads as one without rows.
  explicit PolyResult(std::shared_ptr<script_runner::db::IResult> result);

  [[nodiscard]] std::string class_name() const override { return "Result"; }

  // "fetchOne", "fetchAll", "fetchOneObject", "nextResult".
  [[nodiscard]] const std::vector<std::string>* methods() const override;

  // The method's result; the arguments are not looked at. Other names give undefined.
  // Throws what fetching throws: the database error, or a value that cannot be converted.
  shcore::Value call(const std::string& name, const std::vector<shcore::Value>& args) override;

  // Builds the column cache for the current result set, once.
  void update_column_cache();
  void reset_column_cache();

  // The column labels of the current result set.
  [[nodiscard]] std::vector<std::string> get_column_names();
  // The Column objects of the current result set (as values).
  [[nodiscard]] std::shared_ptr<shcore::Value::Array_type> get_columns();

  // The next row, or null at the end; a result set without columns is not asked for rows.
  [[nodiscard]] std::shared_ptr<Row> fetch_one();
  // Every remaining row, as Row objects.
  [[nodiscard]] shcore::Value::Array_type_ref fetch_all();
  // The next row as a map from column label to value (the first of two equal labels
  // stays), or null at the end.
  [[nodiscard]] shcore::Value::Map_type_ref fetch_one_object();

 private:
  std::shared_ptr<script_runner::db::IResult> m_result;
  // Empty while the cache is not built.
  shcore::Value::Array_type_ref m_columns;
  std::vector<std::string> m_column_names;
};

}  // namespace shcore::polyglot

#endif  // ROUTER_SRC_SCRIPT_RUNNER_SRC_OBJECTS_POLYGLOT_RESULT_H_
