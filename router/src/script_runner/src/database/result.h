// DbResult: the result of one statement of a database session: its column metadata, built
// from the client's field records, and the client result it reads.
//
// A result never keeps its session or its client result alive; once either is gone it
// reads as ended. Used on its session's thread only.

#ifndef ROUTER_SRC_SCRIPT_RUNNER_SRC_DATABASE_RESULT_H_
#define ROUTER_SRC_SCRIPT_RUNNER_SRC_DATABASE_RESULT_H_

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "database/column.h"
#include "quarnclient/quarn.h"
#include "script_runner_db_interface.h"

namespace shcore::polyglot::database {

class Session;

class DbResult : public std::enable_shared_from_this<DbResult> {
 public:
  // `info` may be null.
  DbResult(std::shared_ptr<Session> session, std::uint64_t affected_rows, std::uint64_t insert_id,
           const char* info, bool buffered);
  virtual ~DbResult();

  DbResult(const DbResult&) = delete;
  DbResult& operator=(const DbResult&) = delete;

  // Starts reading a result set of the client (none when empty).
  void reset(std::shared_ptr<QUARN_RES> result);

  // Rebuilds the column metadata from the client result's field records.
  void fetch_metadata();

  [[nodiscard]] const std::vector<std::shared_ptr<script_runner::db::IColumn>>& get_metadata()
      const {
    return m_metadata;
  }

  [[nodiscard]] bool has_resultset() const { return m_has_resultset; }

  // The value type of a client field: by its type number and flags, and for the string and
  // blob types by its character set (binary data is Bytes). Throws std::logic_error
  // "Invalid type" for a type number without one.
  [[nodiscard]] static script_runner::db::Type map_data_type(int type, std::uint32_t flags,
                                                             std::uint32_t charsetnr);

 private:
  std::weak_ptr<Session> m_session;
  std::vector<std::shared_ptr<script_runner::db::IColumn>> m_metadata;
  std::weak_ptr<QUARN_RES> m_result;
  std::uint64_t m_affected_rows;
  std::uint64_t m_auto_increment_value;
  std::uint64_t m_fetched_row_count = 0;
  std::optional<std::string> m_info;
  bool m_has_resultset = false;
  bool m_buffered;
};

}  // namespace shcore::polyglot::database

#endif  // ROUTER_SRC_SCRIPT_RUNNER_SRC_DATABASE_RESULT_H_
