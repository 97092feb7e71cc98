// Session: runs SQL on one connection of the database client and hands out results, which
// read the connection's current result streamed or buffered. Query attributes set on the
// session apply to the next statement only.
//
// A session must be owned by a std::shared_ptr: its results keep weak references to it. It
// never closes its connection, which must outlive it, and takes no locks: it is used by one
// thread at a time.

#ifndef ROUTER_SRC_SCRIPT_RUNNER_SRC_DATABASE_SESSION_H_
#define ROUTER_SRC_SCRIPT_RUNNER_SRC_DATABASE_SESSION_H_

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "database/query_attributes.h"
#include "database/result.h"
#include "quarnclient/quarn.h"
#include "script_runner_db_interface.h"
#include "script_runner_value.h"

namespace shcore::polyglot::database {

class Session : public script_runner::db::ISession, public std::enable_shared_from_this<Session> {
 public:
  explicit Session(QUARN* connection);
  ~Session() override;

  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // Runs `length` bytes of SQL. Throws std::runtime_error "Not connected" without a
  // connection, quarnrouter::QuarnSession::Error for a failed statement or a result that
  // could not be read, and std::invalid_argument for more than 32 attributes. With
  // `check_result`, a buffered statement must give a result set, and a streamed one's first
  // row is read at once so that its error comes out here.
  std::shared_ptr<DbResult> run_sql(const char* sql, std::size_t length, bool buffered,
                                    bool check_result,
                                    const std::vector<Query_attribute>& attributes);

  // Streamed, with the attributes set on the session, which are cleared either way.
  std::shared_ptr<script_runner::db::IResult> run_sql(const std::string& sql) override;

  std::shared_ptr<DbResult> query(const char* sql, std::size_t length, bool buffered,
                                  const std::vector<Query_attribute>& attributes = {});
  std::shared_ptr<DbResult> query_udf(std::string_view sql, bool buffered);
  // Runs a statement buffered and drops its result.
  void execute(const char* sql, std::size_t length);

  // Replaces the attributes for the next statement. Throws std::invalid_argument, leaving
  // none, when one was refused.
  void set_query_attributes(const std::shared_ptr<shcore::Value::Map_type>& attributes);
  // The stored attributes in their binding form.
  [[nodiscard]] std::vector<Query_attribute> query_attributes() const;

  // Discards the current result and whatever further results the connection holds.
  void reset() override;
  // Moves the connection to its next result set: false when there is none; throws the
  // database error when running it failed.
  bool next_resultset();
  // Opens the connection's current result set for `result`.
  void prepare_fetch(DbResult* result);
  // Whether `result` reads the connection's current result set.
  [[nodiscard]] bool is_current(const DbResult* result) const { return result == m_current; }

  // The connection's last error message; its code and SQL state through the non-null
  // pointers.
  [[nodiscard]] std::string get_last_error(int* code, const char** sql_state) const;
  // The transaction identifiers the last statement committed.
  [[nodiscard]] std::vector<std::string> get_last_gtids() const;
  [[nodiscard]] std::optional<std::string> get_last_statement_id() const;

  [[nodiscard]] QUARN* get_handle() const { return m_connection; }

 private:
  [[noreturn]] void throw_last_error() const;

  QUARN* m_connection;
  std::shared_ptr<QUARN_RES> m_result;
  Query_attribute_store m_query_attributes;
  // Identity only, never followed: the result that prepare_fetch opened last.
  const DbResult* m_current = nullptr;
};

}  // namespace shcore::polyglot::database

#endif  // ROUTER_SRC_SCRIPT_RUNNER_SRC_DATABASE_SESSION_H_
