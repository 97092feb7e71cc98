/*
 * Serves rows as arrays of C strings, either from memory or straight from a running statement.
 * from_statement settles the column types once; fetch_row or read_all then pull rows through
 * fetch_from_statement, which turns each cell into text in a RowStore. After read_all succeeds,
 * the same object serves its rows from memory. Stepping and finishing the statement go through the
 * connection, so connection_ must be cleared with detach before the connection goes away.
 */
#include "src/result_set.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "src/connection.h"
#include "src/value_text.h"

using quarnrouter::client::CellView;
using quarnrouter::client::ColumnType;
using quarnrouter::client::FieldDescription;
using quarnrouter::client::FieldSet;
using quarnrouter::client::RowStore;
namespace platform = quarnrouter::client::platform;

QUARN_RES::QUARN_RES(FieldSet fields, RowStore rows)
    : fields_(std::move(fields)), rows_(std::move(rows)) {}

// The row store takes its width from the member fields_, since the parameter has already been
// moved from; this relies on fields_ being declared before rows_.
QUARN_RES::QUARN_RES(QUARN* connection, FieldSet fields, std::vector<ColumnType> types,
                     std::unique_ptr<platform::Statement> statement, bool first_row_ready)
    : connection_(connection),
      fields_(std::move(fields)),
      types_(std::move(types)),
      statement_(std::move(statement)),
      first_row_ready_(first_row_ready),
      stored_(false),
      rows_(fields_.count()) {}

QUARN_RES::~QUARN_RES() {
  stop_reading();
  if (connection_) connection_->forget(this);
}

std::unique_ptr<QUARN_RES> QUARN_RES::from_statement(QUARN* connection,
                                                     std::unique_ptr<platform::Statement> statement,
                                                     bool first_row_ready) {
  int count = statement->column_count();
  std::vector<FieldDescription> descriptions;
  std::vector<ColumnType> types;
  descriptions.reserve(static_cast<size_t>(count));
  types.reserve(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    platform::ColumnOrigin origin = statement->column_origin(i);
    std::optional<ColumnType> type;
    if (!origin.declared_type.empty()) {
      type = quarnrouter::client::column_type_from_declaration(origin.declared_type);
    }
    // A column without a declared type, or whose declaration yields no type, is typed by its value
    // in the first row, or by a null cell when there is no row.
    if (!type) {
      type = quarnrouter::client::column_type_from_value(first_row_ready ? statement->cell(i)
                                                                         : CellView{});
    }
    FieldDescription f;
    f.name = std::move(origin.name);
    f.org_name = std::move(origin.origin_name);
    f.table = origin.table;
    f.org_table = std::move(origin.table);
    f.db = std::move(origin.database);
    f.length = type->length;
    f.flags = type->flags | (origin.not_null ? QUARN_NOT_NULL_FLAG : 0u) |
              (origin.primary_key ? QUARN_PRI_KEY_FLAG : 0u) |
              (origin.auto_increment ? QUARN_AUTO_INCREMENT_FLAG : 0u);
    f.decimals = type->decimals;
    f.charsetnr = type->charsetnr;
    f.type = type->type;
    descriptions.push_back(std::move(f));
    types.push_back(*type);
  }
  // make_unique cannot reach the private constructor, hence the plain new.
  return std::unique_ptr<QUARN_RES>(new QUARN_RES(connection, FieldSet(std::move(descriptions)),
                                                  std::move(types), std::move(statement),
                                                  first_row_ready));
}

std::unique_ptr<QUARN_RES> QUARN_RES::copy_stored() const {
  return std::make_unique<QUARN_RES>(fields_, rows_);
}

unsigned long long QUARN_RES::num_rows() const { return stored_ ? rows_.row_count() : 0; }

QUARN_ROW QUARN_RES::fetch_row() {
  lengths_ = nullptr;
  if (stored_) {
    // For a streamed result null can also mean a failure, so an old error is cleared here to keep
    // the end of the rows from looking like one.
    if (connection_) connection_->clear_error();
    if (next_row_ >= rows_.row_count()) return nullptr;
    lengths_ = rows_.expose_row(next_row_++, texts_);
    return texts_.data();
  }
  if (!statement_) return nullptr;
  // Only one streamed row is kept, so the texts of the previous one end here.
  rows_.clear();
  if (fetch_from_statement(rows_) != Fetch::kRow) {
    stop_reading();
    return nullptr;
  }
  lengths_ = rows_.expose_row(0, texts_);
  return texts_.data();
}

void QUARN_RES::data_seek(unsigned long long offset) {
  if (!stored_) return;
  // An offset past the end is cut to the row count: 10 in a result of 3 rows gives 3, and the next
  // fetch returns null.
  next_row_ = static_cast<size_t>(std::min<unsigned long long>(offset, rows_.row_count()));
  lengths_ = nullptr;
}

bool QUARN_RES::read_all() {
  // Rows gather in a local store, so a failure halfway never passes off part of them as a stored
  // result.
  RowStore all(fields_.count());
  Fetch fetched;
  while ((fetched = fetch_from_statement(all)) == Fetch::kRow) {
  }
  stop_reading();
  if (fetched == Fetch::kFailed) return false;
  rows_ = std::move(all);
  stored_ = true;
  next_row_ = 0;
  return true;
}

void QUARN_RES::stop_reading() {
  if (!statement_) return;
  if (connection_) {
    connection_->finish_statement(this, std::move(statement_));
  } else {
    statement_.reset();
  }
}

void QUARN_RES::detach() {
  // With the connection forgotten, the statement is destroyed here instead of going through
  // finish_statement. Rows already stored can still be fetched.
  connection_ = nullptr;
  statement_.reset();
}

QUARN_RES::Fetch QUARN_RES::fetch_from_statement(RowStore& into) {
  if (!connection_ || !statement_) return Fetch::kEnd;
  // The statement already stands on this row, and another step would skip it.
  if (first_row_ready_) {
    first_row_ready_ = false;
    connection_->clear_error();
  } else {
    platform::StepResult step = connection_->step(*statement_);
    if (step == platform::StepResult::kError) return Fetch::kFailed;
    if (step == platform::StepResult::kDone) return Fetch::kEnd;
  }
  for (unsigned int i = 0; i < fields_.count(); ++i) {
    CellView cell = statement_->cell(static_cast<int>(i));
    if (cell.storage == quarnrouter::client::StorageClass::kNull) {
      into.add_null();
    } else {
      quarnrouter::client::append_value_text(into.open_value(), types_[i], cell);
      into.close_value();
    }
  }
  into.end_row();
  return Fetch::kRow;
}
