/*
 * Turns the database layer's result into script values. Every fetch goes through fetch_one, which
 * first makes sure the column labels of the current result set are cached and then builds a Row
 * from them. Moving to the next result set drops that cache, and the next use builds it again.
 */
#include "objects/polyglot_result.h"

#include <utility>

#include "database/column.h"
#include "objects/polyglot_column.h"

namespace shcore::polyglot {

namespace {

const std::vector<std::string> k_methods = {"fetchOne", "fetchAll", "fetchOneObject", "nextResult"};

}  // namespace

PolyResult::PolyResult(std::shared_ptr<script_runner::db::IResult> result)
    : m_result(std::move(result)) {}

const std::vector<std::string>* PolyResult::methods() const { return &k_methods; }

shcore::Value PolyResult::call(const std::string& name,
                               const std::vector<shcore::Value>& /*args*/) {
  if (name == "fetchOne") return shcore::Value(shcore::Value::Object_bridge_ref(fetch_one()));
  if (name == "fetchAll") return shcore::Value(fetch_all());
  if (name == "fetchOneObject") return shcore::Value(fetch_one_object());
  if (name == "nextResult") {
    // The cached labels and Column objects describe the set being left; kept, they would be paired
    // with the rows of the next one.
    reset_column_cache();
    return shcore::Value(m_result != nullptr && m_result->next_resultset());
  }
  return {};
}

void PolyResult::update_column_cache() {
  // A non-null array marks the cache as built, even when it has no columns.
  if (m_columns != nullptr) return;
  auto columns = std::make_shared<shcore::Value::Array_type>();
  std::vector<std::string> names;
  if (m_result != nullptr) {
    for (const auto& column : m_result->get_metadata()) {
      shcore::Value type(database::type_to_dbstring(column->get_type(), column->get_length()));
      columns->emplace_back(std::make_shared<Column>(column, std::move(type)));
      names.push_back(column->get_column_label());
    }
  }
  // Both members are set only after the loop, so an exception from the metadata leaves the cache
  // unbuilt and a later call tries again.
  m_columns = std::move(columns);
  m_column_names = std::move(names);
}

void PolyResult::reset_column_cache() {
  m_columns.reset();
  m_column_names.clear();
}

std::vector<std::string> PolyResult::get_column_names() {
  update_column_cache();
  return m_column_names;
}

// The array is shared with the caller, who keeps it alive after a reset.
std::shared_ptr<shcore::Value::Array_type> PolyResult::get_columns() {
  update_column_cache();
  return m_columns;
}

std::shared_ptr<Row> PolyResult::fetch_one() {
  update_column_cache();
  if (m_result == nullptr || m_column_names.empty()) return nullptr;
  const script_runner::db::IRow* row = m_result->fetch_one();
  if (row == nullptr) return nullptr;
  return std::make_shared<Row>(m_column_names, *row);
}

shcore::Value::Array_type_ref PolyResult::fetch_all() {
  auto rows = std::make_shared<shcore::Value::Array_type>();
  // Starts at the current position, so rows fetched earlier are not in the array.
  while (auto row = fetch_one())
    rows->emplace_back(shcore::Value::Object_bridge_ref(std::move(row)));
  return rows;
}

shcore::Value::Map_type_ref PolyResult::fetch_one_object() {
  const auto row = fetch_one();
  return row != nullptr ? row->as_object() : nullptr;
}

}  // namespace shcore::polyglot
