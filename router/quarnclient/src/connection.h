// QUARN: one database connection. It runs the statements of a query text one at a time,
// holds the result set of the statement last run until it is taken, and keeps what the
// client reports about that statement: the error triple, counters, warnings, query
// attributes and session-tracking entries. One thread at a time uses a connection.
#ifndef ROUTER_QUARNCLIENT_SRC_CONNECTION_H_
#define ROUTER_QUARNCLIENT_SRC_CONNECTION_H_

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/sqlite_database.h"
#include "quarnclient/quarn.h"
#include "src/error_state.h"
#include "src/query_attributes.h"
#include "src/session_tracker.h"
#include "src/warning_list.h"

struct QUARN final {
 public:
  QUARN();
  QUARN(const QUARN&) = delete;
  QUARN& operator=(const QUARN&) = delete;
  // Results still held are detached: stored ones keep their rows, streamed ones end.
  ~QUARN();

  [[nodiscard]] int open(const char* path, unsigned int flags);
  [[nodiscard]] int real_query(const char* text, unsigned long length);
  [[nodiscard]] int next_result();
  [[nodiscard]] QUARN_RES* store_result();
  [[nodiscard]] QUARN_RES* use_result();
  [[nodiscard]] bool bind_param(unsigned int count, const QUARN_BIND* binds,
                                const char* const* names);
  [[nodiscard]] int canned_answer(const char* text, unsigned long length, const QUARN_RES* result);

  [[nodiscard]] unsigned long long affected_rows() const { return affected_rows_; }
  [[nodiscard]] unsigned long long insert_id() const { return insert_id_; }
  [[nodiscard]] const char* info() const { return info_ ? info_->c_str() : nullptr; }
  [[nodiscard]] unsigned int warning_count() const { return warnings_.count(); }
  [[nodiscard]] const quarnrouter::client::ErrorState& error() const { return error_; }
  [[nodiscard]] quarnrouter::client::SessionTracker& tracker() { return tracker_; }

  // Sets the error triple for a failure of the client itself.
  void fail(unsigned int code, const char* sql_state, std::string message);
  void clear_error() { error_.clear(); }

  // For results reading from this connection: one step of a statement, which on failure
  // sets the error and ends the text; finishing a statement; a result being freed.
  [[nodiscard]] quarnrouter::client::platform::StepResult step(
      quarnrouter::client::platform::Statement& statement);
  void finish_statement(QUARN_RES* reader,
                        std::unique_ptr<quarnrouter::client::platform::Statement> statement);
  void forget(QUARN_RES* result);

 private:
  class Events;
  enum class Outcome { kRan, kNoStatement, kFailed };

  [[nodiscard]] Outcome run_next_statement();
  void begin_statement(bool keep_warnings);
  void record_changes(const quarnrouter::client::platform::Statement& statement);
  void fail_statement(unsigned int code, const char* sql_state, std::string message);
  void fail_statement(const quarnrouter::client::platform::DbError& error);
  // Ends the result set of the statement last run, taken or not.
  void end_result();
  void confirm_commits();
  [[nodiscard]] QUARN_RES* hand_out(std::unique_ptr<QUARN_RES> result);

  std::unique_ptr<Events> events_;
  std::unique_ptr<quarnrouter::client::platform::Database> database_;
  quarnrouter::client::ErrorState error_;

  // The query text being run and where its next statement starts.
  std::string text_;
  size_t tail_ = 0;

  std::unique_ptr<QUARN_RES> pending_;  // the result set not taken yet
  QUARN_RES* streaming_ = nullptr;      // the streamed result being read
  std::vector<QUARN_RES*> results_;     // every result handed out and not freed

  unsigned long long affected_rows_ = 0;
  unsigned long long insert_id_ = 0;
  std::optional<std::string> info_;
  quarnrouter::client::WarningList warnings_;
  quarnrouter::client::QueryAttributes next_attributes_;
  quarnrouter::client::QueryAttributes attributes_;
  quarnrouter::client::SessionTracker tracker_;

  uint64_t statement_id_ = 0;
  uint64_t transaction_number_ = 0;
  std::string source_id_;
  int64_t total_changes_before_ = 0;
  int64_t last_insert_rowid_before_ = 0;
  bool inserted_ = false;
  int commits_in_flight_ = 0;

  std::unordered_map<std::string, std::unique_ptr<QUARN_RES>> canned_answers_;
};

#endif  // ROUTER_QUARNCLIENT_SRC_CONNECTION_H_
