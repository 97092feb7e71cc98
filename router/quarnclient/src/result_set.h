// QUARN_RES: the rows and fields of one result set. A stored result holds all its rows; a
// streamed one reads them from its statement one at a time, through its connection, until
// the end, a failure, or the connection moving on (after which it reports its end).
#ifndef ROUTER_QUARNCLIENT_SRC_RESULT_SET_H_
#define ROUTER_QUARNCLIENT_SRC_RESULT_SET_H_

#include <cstddef>
#include <memory>
#include <vector>

#include "platform/sqlite_database.h"
#include "quarnclient/quarn.h"
#include "src/column_type.h"
#include "src/field_set.h"
#include "src/row_store.h"

struct QUARN_RES final {
 public:
  // A stored result with exactly these rows.
  QUARN_RES(quarnrouter::client::FieldSet fields, quarnrouter::client::RowStore rows);
  QUARN_RES(const QUARN_RES&) = delete;
  QUARN_RES& operator=(const QUARN_RES&) = delete;
  // Finishes the statement (if still reading) and leaves the connection's list.
  ~QUARN_RES();

  // A result reading the rows of a statement that connection ran; with first_row_ready the
  // statement stands on its first row, which also decides the types of expression columns.
  [[nodiscard]] static std::unique_ptr<QUARN_RES> from_statement(
      QUARN* connection, std::unique_ptr<quarnrouter::client::platform::Statement> statement,
      bool first_row_ready);

  // A copy of a stored result, not tied to any connection.
  [[nodiscard]] std::unique_ptr<QUARN_RES> copy_stored() const;

  [[nodiscard]] unsigned int num_fields() const { return fields_.count(); }
  [[nodiscard]] QUARN_FIELD* fetch_fields() { return fields_.records(); }
  [[nodiscard]] unsigned long long num_rows() const;
  [[nodiscard]] QUARN_ROW fetch_row();
  [[nodiscard]] unsigned long* fetch_lengths() const { return lengths_; }
  void data_seek(unsigned long long offset);

  [[nodiscard]] QUARN* connection() const { return connection_; }
  void set_connection(QUARN* connection) { connection_ = connection; }
  [[nodiscard]] bool is_reading() const { return statement_ != nullptr; }

  // Reads every remaining row into memory; false when a step failed (the connection's error
  // is set then).
  [[nodiscard]] bool read_all();
  // Finishes the statement; later fetches of a streamed result give null.
  void stop_reading();
  // The connection closes: stop reading and forget it.
  void detach();

 private:
  enum class Fetch { kRow, kEnd, kFailed };

  QUARN_RES(QUARN* connection, quarnrouter::client::FieldSet fields,
            std::vector<quarnrouter::client::ColumnType> types,
            std::unique_ptr<quarnrouter::client::platform::Statement> statement,
            bool first_row_ready);

  // Moves the statement to its next row and appends that row's texts to `into`.
  Fetch fetch_from_statement(quarnrouter::client::RowStore& into);

  QUARN* connection_ = nullptr;
  quarnrouter::client::FieldSet fields_;
  std::vector<quarnrouter::client::ColumnType> types_;
  std::unique_ptr<quarnrouter::client::platform::Statement> statement_;
  bool first_row_ready_ = false;
  bool stored_ = true;
  // Every row of a stored result; the current row of a streamed one.
  quarnrouter::client::RowStore rows_;
  size_t next_row_ = 0;
  std::vector<char*> texts_;
  unsigned long* lengths_ = nullptr;
};

#endif  // ROUTER_QUARNCLIENT_SRC_RESULT_SET_H_
