/*
 * Runs statements on one client connection and tracks which result may read from it. The public
 * ways to run SQL end in the five-argument run_sql, which drains what the connection still holds,
 * binds attributes, sends the statement and wraps the outcome in a DbResult. prepare_fetch then
 * opens the client's rows, keeps them in m_result and notes the reader in m_current;
 * next_resultset and reset let go of them. The connection carries one open result at a time, so a
 * new statement ends the previous one.
 */
#include "database/session.h"

#include <stdexcept>
#include <utility>

#include "quarnclient/quarn_session.h"
#include "router/harness/scoped_callback.h"
#include "utils/profiling.h"
#include "utils/utils_string.h"

namespace shcore::polyglot::database {

namespace {

// Lists what the server reported for one kind of session state after the last statement. Entries
// come as pointer and length, so each is copied by length; a non-zero code ends the walk, and no
// entries gives an empty vector.
std::vector<std::string> tracked_entries(QUARN* connection, enum_session_state_type kind) {
  std::vector<std::string> entries;
  const char* data = nullptr;
  std::size_t length = 0;
  for (int rc = quarn_session_track_get_first(connection, kind, &data, &length); rc == 0;
       rc = quarn_session_track_get_next(connection, kind, &data, &length)) {
    entries.emplace_back(data, length);
  }
  return entries;
}

}  // namespace

Session::Session(QUARN* connection) : m_connection(connection) {}

Session::~Session() = default;

void Session::throw_last_error() const {
  throw quarnrouter::QuarnSession::Error(quarn_error(m_connection), quarn_errno(m_connection),
                                         quarn_sqlstate(m_connection));
}

std::shared_ptr<DbResult> Session::run_sql(const char* sql, std::size_t length, bool buffered,
                                           bool check_result,
                                           const std::vector<Query_attribute>& attributes) {
  // These two checks come before reset, so a call refused here leaves the current result readable.
  // An attribute that cannot be bound is found later, when that result is already gone.
  if (m_connection == nullptr) throw std::runtime_error("Not connected");
  if (attributes.size() > k_max_query_attributes) {
    throw std::invalid_argument(str_format("At most %zu query attributes can be bound, %zu given",
                                           k_max_query_attributes, attributes.size()));
  }

  shcore::utils::Profile_timer timer;
  // The time starts before reset, so the execution time of the result includes draining the
  // previous results.
  timer.stage_begin("run_sql");

  reset();

  if (!attributes.empty()) {
    std::vector<QUARN_BIND> binds;
    std::vector<const char*> names;
    binds.reserve(attributes.size());
    names.reserve(attributes.size());
    for (const Query_attribute& attribute : attributes) {
      // The cast also gives null for an attribute without a value object, so both cases end in the
      // exception below.
      auto* value = dynamic_cast<Classic_query_attribute*>(attribute.value.get());
      if (value == nullptr) {
        throw std::invalid_argument("Query attribute " + attribute.name +
                                    " has no value that can be bound");
      }
      binds.push_back(value->as_bind());
      names.push_back(attribute.name.c_str());
    }
    // A refused bind would otherwise run the statement without its attributes.
    if (quarn_bind_param(m_connection, static_cast<unsigned int>(binds.size()), binds.data(),
                         names.data())) {
      throw_last_error();
    }
  }

  if (quarn_real_query(m_connection, sql, static_cast<unsigned long>(length)) != 0) {
    throw_last_error();
  }

  // shared_from_this throws std::bad_weak_ptr if no shared_ptr owns the session. The counters and
  // info text are read here, while they still describe this statement and not a later result set.
  auto result =
      std::make_shared<DbResult>(shared_from_this(), quarn_affected_rows(m_connection),
                                 quarn_insert_id(m_connection), quarn_info(m_connection), buffered);
  if (check_result) {
    if (buffered) {
      if (!result->has_resultset()) throw_last_error();
    } else {
      (void)result->pre_fetch_row();
    }
  }

  timer.stage_end();
  result->set_execution_time(timer.total_seconds());
  return result;
}

std::shared_ptr<script_runner::db::IResult> Session::run_sql(const std::string& sql) {
  // Attributes apply to one statement, whether it runs or fails.
  const quarn_harness::ScopedCallback clear_attributes([this] { m_query_attributes.clear(); });
  // This is the overload that uses the stored attributes: query passes on those of its caller, and
  // query_udf and execute pass none. The vector is built before the statement runs, and the store
  // is cleared when the function exits.
  return run_sql(sql.data(), sql.size(), false, false, query_attributes());
}

std::shared_ptr<DbResult> Session::query(const char* sql, std::size_t length, bool buffered,
                                         const std::vector<Query_attribute>& attributes) {
  return run_sql(sql, length, buffered, false, attributes);
}

std::shared_ptr<DbResult> Session::query_udf(std::string_view sql, bool buffered) {
  return run_sql(sql.data(), sql.size(), buffered, true, {});
}

void Session::execute(const char* sql, std::size_t length) {
  (void)run_sql(sql, length, true, false, {});
}

void Session::set_query_attributes(const std::shared_ptr<shcore::Value::Map_type>& attributes) {
  if (!m_query_attributes.set(attributes)) m_query_attributes.handle_errors(true);
}

std::vector<Query_attribute> Session::query_attributes() const {
  return m_query_attributes.get_query_attributes(
      [](const shcore::Value& value) { return to_classic_query_attribute(value); });
}

void Session::reset() {
  if (m_connection == nullptr) return;
  // Cleared first, so that is_current is false for the old result from here on.
  m_current = nullptr;
  if (m_result) {
    // Results reading it see their end.
    m_result.reset();
  } else {
    // No result was opened, but the statement may still have rows waiting. They must be taken off
    // the connection before it accepts another statement.
    quarn_free_result(quarn_use_result(m_connection));
  }
  while (quarn_next_result(m_connection) == 0) quarn_free_result(quarn_use_result(m_connection));
}

bool Session::next_resultset() {
  // The current rows must be released before the client can advance. m_current stays, so the same
  // DbResult still counts as current until prepare_fetch names another.
  m_result.reset();
  const int rc = quarn_next_result(m_connection);
  if (rc > 0) throw_last_error();
  return rc == 0;
}

void Session::prepare_fetch(DbResult* result) {
  // Set before the rows are opened, so `result` counts as current even when opening them throws.
  m_current = result;
  QUARN_RES* client =
      result->is_buffered() ? quarn_store_result(m_connection) : quarn_use_result(m_connection);
  // A null result is no result set only while the client reports no error; otherwise
  // reading the result failed and must not pass for an empty success.
  if (client == nullptr && quarn_errno(m_connection) != 0) throw_last_error();
  if (client != nullptr) m_result = std::shared_ptr<QUARN_RES>(client, quarn_free_result);
  result->reset(client != nullptr ? m_result : nullptr);
}

std::string Session::get_last_error(int* code, const char** sql_state) const {
  if (code != nullptr) *code = static_cast<int>(quarn_errno(m_connection));
  if (sql_state != nullptr) *sql_state = quarn_sqlstate(m_connection);
  return quarn_error(m_connection);
}

std::vector<std::string> Session::get_last_gtids() const {
  return tracked_entries(m_connection, QUARN_SESSION_TRACK_GTIDS);
}

std::optional<std::string> Session::get_last_statement_id() const {
  const std::vector<std::string> entries =
      tracked_entries(m_connection, QUARN_SESSION_TRACK_SYSTEM_VARIABLES);
  // Entries alternate between variable name and value, so the step is two and a value that happens
  // to read "statement_id" is not taken for a name. With {"autocommit", "ON", "statement_id",
  // "42"} the match is at i = 2 and "42" is returned. The bound i + 1 skips a last name without a
  // value and copes with an empty list.
  for (std::size_t i = 0; i + 1 < entries.size(); i += 2) {
    if (entries[i] == "statement_id") return entries[i + 1];
  }
  return std::nullopt;
}

}  // namespace shcore::polyglot::database
