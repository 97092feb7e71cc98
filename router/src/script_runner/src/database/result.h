// DbResult: the result of one statement run by a database session. It reads the client's
// result one row at a time through a reusable row view, can copy rows into memory to buffer
// or pre-fetch them, moves to further result sets, and gives the column metadata, counters,
// warnings, transaction identifiers and the statement id.
//
// A result never keeps its session or its client result alive; once either is gone it
// reads as ended, and the next statement on the session ends it too (rows it buffered are
// still delivered). Every operation runs on the session's thread except stop_pre_fetch.

#ifndef ROUTER_SRC_SCRIPT_RUNNER_SRC_DATABASE_RESULT_H_
#define ROUTER_SRC_SCRIPT_RUNNER_SRC_DATABASE_RESULT_H_

#include <atomic>
#include <cstdint>
#include <deque>
#include <list>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "database/column.h"
#include "database/row.h"
#include "database/row_copy.h"
#include "quarnclient/quarn.h"
#include "script_runner_db_interface.h"

namespace shcore::polyglot::database {

class Session;

// Field names and their positions, compared without regard to ASCII case.
class Field_names {
 public:
  // Adds a name at the next position; false, changing nothing, when it is there already.
  bool add(const std::string& name);
  [[nodiscard]] bool has_field(const std::string& name) const;
  // The position of a name; std::invalid_argument for one that is not there.
  [[nodiscard]] std::uint32_t field_index(const std::string& name) const;
  [[nodiscard]] std::size_t size() const { return m_fields.size(); }

 private:
  struct Case_insensitive_less {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const;
  };

  std::map<std::string, std::uint32_t, Case_insensitive_less> m_fields;
};

class DbResult : public script_runner::db::IResult, public std::enable_shared_from_this<DbResult> {
 public:
  // `info` may be null. With a session, opens the connection's current result set (and throws
  // the database error when reading a buffered one failed).
  DbResult(std::shared_ptr<Session> session, std::uint64_t affected_rows, std::uint64_t insert_id,
           const char* info, bool buffered);
  ~DbResult() override;

  DbResult(const DbResult&) = delete;
  DbResult& operator=(const DbResult&) = delete;

  // The names of the columns; std::invalid_argument "duplicate field <name>" when two labels
  // differ only in case.
  [[nodiscard]] virtual std::shared_ptr<Field_names> field_names();

  // Starts reading a result set of the client (none when empty).
  void reset(std::shared_ptr<QUARN_RES> result);

  // Rebuilds the column metadata from the client result's field records.
  void fetch_metadata();

  // Takes the session's statement id, once.
  void fetch_statement_id();

  // Copies the remaining rows into memory; with `keep` they can be delivered again after a
  // rewind. Rows copied before are never read again. False only when there is no result
  // set to read.
  bool pre_fetch_rows(bool keep);
  // Copies the next row into memory, so that an error while producing it surfaces now; the
  // rows after it are read as usual. False only when there is no result set to read.
  bool pre_fetch_row();
  // Ends a running pre_fetch_rows; may be called from any thread. The rows copied so far
  // are delivered first, then the rest of the client result.
  void stop_pre_fetch();

  [[nodiscard]] const script_runner::db::IRow* fetch_one() override;
  bool next_resultset() override;
  // Reads the warnings of the statement once. Throws std::logic_error while rows of the
  // client result are still to be read, since asking the server for them would end it.
  [[nodiscard]] std::unique_ptr<script_runner::db::Warning> fetch_one_warning() override;
  [[nodiscard]] std::uint64_t get_auto_increment_value() const override {
    return m_auto_increment_value;
  }
  [[nodiscard]] bool has_resultset() const override { return m_has_resultset; }
  // 0 where the client reported no count (all bits set).
  [[nodiscard]] std::uint64_t get_affected_row_count() const override;
  [[nodiscard]] std::uint64_t get_fetched_row_count() const override { return m_fetched_row_count; }
  // The connection's count now: that of the statement the session ran last.
  [[nodiscard]] std::uint32_t get_warning_count() const override;
  [[nodiscard]] std::string get_info() const override { return m_info.value_or(""); }
  [[nodiscard]] const std::vector<std::string>& get_gtids() const override { return m_gtids; }
  [[nodiscard]] const std::vector<std::shared_ptr<script_runner::db::IColumn>>& get_metadata()
      const override {
    return m_metadata;
  }
  [[nodiscard]] std::string get_statement_id() const override {
    return m_statement_id.value_or("");
  }
  bool buffer() override { return pre_fetch_rows(true); }
  void rewind() override;

  [[nodiscard]] bool is_buffered() const { return m_buffered; }

  // The value type of a client field: by its type number and flags, and for the string and
  // blob types by its character set (binary data is Bytes). Throws std::logic_error
  // "Invalid type" for a type number without one.
  [[nodiscard]] static script_runner::db::Type map_data_type(int type, std::uint32_t flags,
                                                             std::uint32_t charsetnr);

 private:
  // The next row of the client result itself; null at its end, or throws its error.
  const script_runner::db::IRow* fetch_from_client();

  std::deque<Row_copy> m_row_copies;
  std::atomic<bool> m_stop_pre_fetch{false};
  bool m_pre_fetched = false;
  bool m_keep_rows = false;
  // Set by pre_fetch_row and while pre_fetch_rows has not read every row: the copies are
  // followed by the rest of the client result.
  bool m_single_row_pre_fetch = false;
  std::weak_ptr<Session> m_session;
  std::vector<std::shared_ptr<script_runner::db::IColumn>> m_metadata;
  std::unique_ptr<Row> m_row;
  std::weak_ptr<QUARN_RES> m_result;
  std::vector<std::string> m_gtids;
  std::shared_ptr<Field_names> m_field_names;
  std::uint64_t m_affected_rows;
  std::uint64_t m_auto_increment_value;
  std::uint64_t m_fetched_row_count = 0;
  std::optional<std::string> m_info;
  std::list<std::unique_ptr<script_runner::db::Warning>> m_warnings;
  bool m_has_resultset = false;
  bool m_warnings_read = false;
  bool m_buffered;
  // The client result gave its last row (or its error).
  bool m_end_reached = false;
  std::optional<std::string> m_statement_id;
};

}  // namespace shcore::polyglot::database

#endif  // ROUTER_SRC_SCRIPT_RUNNER_SRC_DATABASE_RESULT_H_
