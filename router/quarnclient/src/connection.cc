/*
 * Runs a query text statement by statement on a database and records what each one leaves behind.
 * real_query() takes the text and next_result() goes on from tail_; both call
 * run_next_statement(), which prepares, steps once, and leaves either a result set in pending_ or
 * the counters of a change. store_result() or use_result() then hands pending_ to the caller, and
 * a new query or next_result() ends whatever is still unread. Commits seen while a statement runs
 * are only counted at first, and become transaction identifiers once the step or close has
 * succeeded.
 */
#include "src/connection.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <random>
#include <utility>

#include "src/result_set.h"
#include "src/sql_text.h"

namespace client = quarnrouter::client;
namespace platform = quarnrouter::client::platform;

namespace {

// Reported as affected_rows_ for a statement that gives a result set, so it can't be mistaken for
// a change of zero rows.
constexpr unsigned long long kNoRowCount = ~0ULL;

// A random identifier of this connection as a source of transactions, in the usual
// 8-4-4-4-12 hexadecimal layout.
std::string make_source_id() {
  std::random_device device;
  std::mt19937_64 generator((uint64_t{device()} << 32) | device());
  uint64_t high = generator();
  uint64_t low = generator();
  // Version 4, variant 10.
  high = (high & ~0xf000ULL) | 0x4000ULL;
  // Only the top two bits are forced, so a fourth group of ffff becomes bfff.
  low = (low & ~(3ULL << 62)) | (2ULL << 62);
  // The layout takes 36 characters and a NUL, so 40 bytes are enough.
  char text[40];
  std::snprintf(text, sizeof text, "%08llx-%04llx-%04llx-%04llx-%012llx",
                static_cast<unsigned long long>(high >> 32),
                static_cast<unsigned long long>((high >> 16) & 0xffff),
                static_cast<unsigned long long>(high & 0xffff),
                static_cast<unsigned long long>(low >> 48),
                static_cast<unsigned long long>(low & 0xffffffffffffULL));
  return text;
}

}  // namespace

// What SQL running on the database reports back to the connection.
class QUARN::Events final : public platform::DatabaseEvents {
 public:
  explicit Events(QUARN& connection) : connection_(connection) {}

  std::optional<std::string> warn(const client::CellView& level, const client::CellView& code,
                                  const client::CellView& message) override {
    return connection_.warnings_.add_from_sql(level, code, message);
  }
  const client::SqlValue* query_attribute(std::string_view name) override {
    // Looks in the attributes of the running text, not in those bound for the next one.
    return connection_.attributes_.find(name);
  }
  // The commit can still fail at this point, so it is only counted; confirm_commits() records it
  // later.
  void committing() override { ++connection_.commits_in_flight_; }
  void row_inserted() override { connection_.inserted_ = true; }

 private:
  QUARN& connection_;
};

QUARN::QUARN() : events_(std::make_unique<Events>(*this)) {}

QUARN::~QUARN() {
  // Results may hold statements prepared on the database, so they are dropped or detached before
  // database_ is closed. Handed-out results belong to the caller and are detached here, not
  // deleted.
  pending_.reset();
  for (QUARN_RES* result : results_) result->detach();
  results_.clear();
  streaming_ = nullptr;
  canned_answers_.clear();
  database_.reset();
}

int QUARN::open(const char* path, unsigned int flags) {
  if (database_) {
    fail(QUARN_CR_ALREADY_OPEN, client::kStateGeneral, "A database is open on this connection");
    return 1;
  }
  // Any flag bit other than QUARN_OPEN_READ_ONLY is refused.
  if (!path || (flags & ~QUARN_OPEN_READ_ONLY) != 0) {
    fail(QUARN_CR_BAD_ARGUMENT, client::kStateGeneral, "Invalid path or flags for quarn_open");
    return 1;
  }
  platform::DbError error;
  database_ =
      platform::Database::open(path, (flags & QUARN_OPEN_READ_ONLY) != 0, events_.get(), &error);
  // A failed open leaves database_ null, so the caller may try again on the same connection.
  if (!database_) {
    error_.set(error.code, client::kStateGeneral,
               "Cannot open '" + std::string(path) + "': " + error.message);
    return 1;
  }
  source_id_ = make_source_id();
  error_.clear();
  return 0;
}

void QUARN::fail(unsigned int code, const char* sql_state, std::string message) {
  error_.set(code, sql_state, std::move(message));
}

int QUARN::real_query(const char* text, unsigned long length) {
  // The old result and text go first, so even a call that fails below leaves nothing for
  // next_result() to continue.
  end_result();
  text_.clear();
  tail_ = 0;
  // Attributes belong to exactly one query text, whether it runs or not.
  attributes_ = std::move(next_attributes_);
  next_attributes_.clear();
  // This check has to come before begin_statement(), which reads counters through database_.
  if (!database_) {
    fail(QUARN_CR_NOT_OPEN, client::kStateNoConnection, "No database is open");
    return 1;
  }
  if (!text && length > 0) {
    fail(QUARN_CR_BAD_ARGUMENT, client::kStateGeneral, "No query text");
    return 1;
  }
  text_.assign(text ? text : "", length);

  // The database would stop reading at a NUL and run only what comes before it.
  if (const void* nul = std::memchr(text_.data(), '\0', text_.size())) {
    // Resets counters and warnings first, so that the failure added next is the only entry in the
    // warning list.
    begin_statement(false);
    fail_statement(QUARN_CR_EMBEDDED_NUL, client::kStateSyntax,
                   "The query text holds a NUL byte at offset " +
                       std::to_string(static_cast<const char*>(nul) - text_.data()));
    return 1;
  }
  // The whole text must match byte for byte; a canned text inside a longer query is not found. The
  // answer is copied, so it can serve again, and tail_ moves to the end because nothing of the
  // text is run.
  if (auto canned = canned_answers_.find(text_); canned != canned_answers_.end()) {
    begin_statement(false);
    tail_ = text_.size();
    pending_ = canned->second->copy_stored();
    affected_rows_ = kNoRowCount;
    error_.clear();
    return 0;
  }
  switch (run_next_statement()) {
    case Outcome::kRan:
      error_.clear();
      return 0;
    case Outcome::kFailed:
      return 1;
    case Outcome::kNoStatement:
      break;
  }
  // Reached when the text holds only blanks or other input that yields no statement. Here that is
  // an error, while next_result() reports the same outcome as a normal end.
  begin_statement(false);
  fail_statement(QUARN_CR_EMPTY_QUERY, client::kStateSyntax, "The query text holds no statement");
  return 1;
}

// Returns 0 when a statement ran, -1 when the text is used up and 1 on failure. With -1 the
// counters and warnings of the last statement stay, since begin_statement() was not called.
int QUARN::next_result() {
  end_result();
  if (!database_) {
    fail(QUARN_CR_NOT_OPEN, client::kStateNoConnection, "No database is open");
    return 1;
  }
  switch (run_next_statement()) {
    case Outcome::kRan:
      error_.clear();
      return 0;
    case Outcome::kNoStatement:
      error_.clear();
      return -1;
    case Outcome::kFailed:
      break;
  }
  return 1;
}

// Runs one statement starting at tail_ and moves tail_ past it. The loop repeats only when a
// stretch of text was consumed without giving a statement.
QUARN::Outcome QUARN::run_next_statement() {
  for (;;) {
    size_t start = client::skip_blanks(text_, tail_);
    if (start >= text_.size()) {
      tail_ = text_.size();
      return Outcome::kNoStatement;
    }
    if (std::optional<size_t> end = client::match_show_warnings(text_, start)) {
      // Keeps the warnings, since they are what this statement is about to return.
      begin_statement(true);
      tail_ = *end;
      pending_ = warnings_.to_result();
      affected_rows_ = kNoRowCount;
      return Outcome::kRan;
    }
    size_t consumed = 0;
    platform::DbError error;
    std::unique_ptr<platform::Statement> statement =
        database_->prepare(std::string_view(text_).substr(start), &consumed, &error);
    if (!statement) {
      if (error.code != 0) {
        begin_statement(false);
        fail_statement(error);
        return Outcome::kFailed;
      }
      // Without progress the loop would never end, so the rest of the text is given up.
      if (consumed == 0) {
        tail_ = text_.size();
        return Outcome::kNoStatement;
      }
      tail_ = start + consumed;
      continue;
    }
    // consumed counts from start, not from the beginning of the text: with start 10 and consumed
    // 9, the next statement is looked for at 19.
    tail_ = start + consumed;
    begin_statement(false);

    // A parameter mark would silently read as NULL: values belong in the text, filled in
    // safely by the placeholder builder.
    if (statement->parameter_count() > 0) {
      fail_statement(QUARN_CR_UNBOUND_PARAMETER, client::kStateSyntax,
                     "The statement has a parameter mark (" + statement->parameter_name(1) +
                         ") with no value");
      return Outcome::kFailed;
    }
    // The first step happens before any result is handed out, so an early failure comes back from
    // real_query() or next_result() rather than from the first fetch.
    platform::StepResult step = this->step(*statement);
    if (step == platform::StepResult::kError) return Outcome::kFailed;
    // The columns decide, not the rows: a SELECT that matches nothing still gives a result set.
    // The last argument tells the result whether the step above already produced a row.
    if (statement->column_count() > 0) {
      affected_rows_ = kNoRowCount;
      pending_ =
          QUARN_RES::from_statement(this, std::move(statement), step == platform::StepResult::kRow);
    } else {
      // Must come before finish_statement(), which destroys the statement whose text is read here.
      record_changes(*statement);
      finish_statement(nullptr, std::move(statement));
    }
    return Outcome::kRan;
  }
}

// Starts the bookkeeping of a new statement and notes the database's counters, which
// record_changes() compares after the run. Needs an open database.
void QUARN::begin_statement(bool keep_warnings) {
  tracker_.begin_statement(++statement_id_);
  if (!keep_warnings) warnings_.clear();
  affected_rows_ = 0;
  insert_id_ = 0;
  info_.reset();
  total_changes_before_ = database_->total_changes();
  last_insert_rowid_before_ = database_->last_insert_rowid();
  inserted_ = false;
}

void QUARN::record_changes(const platform::Statement& statement) {
  // The database keeps the count of the last statement that changed rows; a statement that
  // changed none (DDL among them) leaves it alone.
  bool changed = database_->total_changes() != total_changes_before_;
  // If total_changes() was 10 before and is 10 after, the answer is 0; if it went to 13, changes()
  // is current and is used.
  affected_rows_ = changed ? static_cast<unsigned long long>(database_->changes()) : 0;
  // The last rowid goes back to its old value when only a trigger inserted; an INSERT that
  // gave a row the same rowid again still counts.
  std::string keyword = client::leading_keyword(statement.sql());
  int64_t rowid = database_->last_insert_rowid();
  // With 7 as the earlier rowid, an INSERT that makes row 8 reports 8. An UPDATE whose trigger
  // inserts a row ends with 7 again and reports 0.
  bool own_insert = inserted_ && (rowid != last_insert_rowid_before_ || keyword == "INSERT" ||
                                  keyword == "REPLACE");
  insert_id_ = own_insert ? static_cast<unsigned long long>(rowid) : 0;
  if (keyword == "UPDATE") {
    info_ = "Rows updated: " + std::to_string(affected_rows_) +
            "  Warnings: " + std::to_string(warnings_.count());
  }
}

void QUARN::fail_statement(unsigned int code, const char* sql_state, std::string message) {
  // The warning list gets its entry first, because the next line moves message away.
  warnings_.add("Error", code, message);
  error_.set(code, sql_state, std::move(message));
  // Nothing after a failed statement runs.
  tail_ = text_.size();
}

void QUARN::fail_statement(const platform::DbError& error) {
  fail_statement(error.code, client::sql_state_for(error.kind), error.message);
}

// Also serves results that fetch further rows, so a failure in the middle of reading ends the text
// too, and next_result() then returns -1.
platform::StepResult QUARN::step(platform::Statement& statement) {
  commits_in_flight_ = 0;
  platform::DbError error;
  platform::StepResult result = statement.step(&error);
  if (result == platform::StepResult::kError) {
    // A commit that the failing step began did not happen.
    commits_in_flight_ = 0;
    fail_statement(error);
    return result;
  }
  confirm_commits();
  error_.clear();
  return result;
}

// Closing a statement can itself complete a commit, so commits are counted afresh around the
// reset. reader is null for a statement that gave no result set.
void QUARN::finish_statement(QUARN_RES* reader, std::unique_ptr<platform::Statement> statement) {
  commits_in_flight_ = 0;
  statement.reset();
  confirm_commits();
  if (reader && reader == streaming_) streaming_ = nullptr;
}

void QUARN::confirm_commits() {
  for (; commits_in_flight_ > 0; --commits_in_flight_) {
    // The number keeps rising for the life of the connection: after transaction 4, two commits add
    // the source id with :5 and :6.
    tracker_.add_gtid(source_id_ + ":" + std::to_string(++transaction_number_));
  }
}

void QUARN::end_result() {
  if (streaming_) {
    QUARN_RES* reading = streaming_;
    // Cleared before the call, so streaming_ no longer names this result while it shuts down. The
    // result itself still belongs to the caller.
    streaming_ = nullptr;
    reading->stop_reading();
  }
  pending_.reset();
}

QUARN_RES* QUARN::store_result() {
  if (!database_) {
    fail(QUARN_CR_NOT_OPEN, client::kStateNoConnection, "No database is open");
    return nullptr;
  }
  // A null return has two meanings, and the error tells them apart: with no error set, there was
  // simply no result set to take.
  error_.clear();
  if (!pending_) return nullptr;
  std::unique_ptr<QUARN_RES> result = std::move(pending_);
  // Rows are read to the end before the caller sees the result. If that fails, the partly read
  // result is destroyed on return.
  if (result->is_reading() && !result->read_all()) return nullptr;
  return hand_out(std::move(result));
}

QUARN_RES* QUARN::use_result() {
  if (!database_) {
    fail(QUARN_CR_NOT_OPEN, client::kStateNoConnection, "No database is open");
    return nullptr;
  }
  error_.clear();
  if (!pending_) return nullptr;
  QUARN_RES* result = hand_out(std::move(pending_));
  // A result that needs no further reading, such as a canned answer, is not tracked here, so the
  // next query leaves it alone.
  if (result->is_reading()) streaming_ = result;
  return result;
}

QUARN_RES* QUARN::hand_out(std::unique_ptr<QUARN_RES> result) {
  // Added while the unique_ptr still owns the result, so it is freed if the vector can't grow.
  // After release() the caller owns it, and results_ only remembers it until forget().
  results_.push_back(result.get());
  result->set_connection(this);
  return result.release();
}

void QUARN::forget(QUARN_RES* result) {
  if (streaming_ == result) streaming_ = nullptr;
  auto it = std::find(results_.begin(), results_.end(), result);
  if (it != results_.end()) results_.erase(it);
}

// Returns true on failure. A failed call also drops attributes bound earlier, so the next query
// runs with none.
bool QUARN::bind_param(unsigned int count, const QUARN_BIND* binds, const char* const* names) {
  std::string error;
  if (!next_attributes_.assign(count, binds, names, &error)) {
    next_attributes_.clear();
    fail(QUARN_CR_BAD_BIND, client::kStateGeneral, std::move(error));
    return true;
  }
  error_.clear();
  return false;
}

int QUARN::canned_answer(const char* text, unsigned long length, const QUARN_RES* result) {
  if (!text && length > 0) {
    fail(QUARN_CR_BAD_ARGUMENT, client::kStateGeneral, "No query text");
    return 1;
  }
  std::string key(text ? text : "", length);
  // A null result removes the answer for this text, and removing one that was never set is no
  // error.
  if (!result) {
    canned_answers_.erase(key);
  } else if (result->is_reading()) {
    fail(QUARN_CR_BAD_ARGUMENT, client::kStateGeneral,
         "Only a stored result can be a canned answer");
    return 1;
  } else {
    // Replaces an earlier answer for the same text. The connection keeps its own copy, so the
    // caller still owns and frees result.
    canned_answers_[std::move(key)] = result->copy_stored();
  }
  error_.clear();
  return 0;
}
