/*
 * Wraps an SQLite connection and its prepared statements in owning classes, and turns SQLite's
 * codes, values and callbacks into the client's own types. Database::open installs two SQL
 * functions and two hooks that share one DatabaseEvents pointer, so Statement::step can call back
 * into the client while it runs. Database::prepare cuts one statement off a longer text and
 * reports how far it got, which lets a caller walk through a script. Errors from SQLite go through
 * fill_error, which has to run before another call on the connection replaces the stored message.
 */
#include "platform/sqlite_database.h"

#include <sqlite3.h>

#include <climits>
#include <exception>
#include <new>
#include <utility>

namespace quarnrouter::client::platform {
namespace {

// Waiting this long for another connection's lock is better than failing at once.
constexpr int kBusyTimeoutMs = 5000;

// Extended codes keep the primary code in their low byte, so the mask folds the variants together:
// SQLITE_CONSTRAINT_UNIQUE is 2067, and 2067 & 0xff is 19, SQLITE_CONSTRAINT. SQLITE_ERROR is a
// general code and counts as a syntax error just while compiling; at run time it also comes from a
// SQL function that reported an error, such as a refused warn().
ErrorKind kind_of(int code, bool preparing) {
  switch (code & 0xff) {
    case SQLITE_CONSTRAINT:
      return ErrorKind::kConstraint;
    case SQLITE_READONLY:
      return ErrorKind::kReadOnly;
    case SQLITE_ERROR:
      return preparing ? ErrorKind::kSyntax : ErrorKind::kOther;
    default:
      return ErrorKind::kOther;
  }
}

void fill_error(sqlite3* db, int code, bool preparing, DbError* error) {
  error->code = static_cast<unsigned int>(code);
  error->kind = kind_of(code, preparing);
  // sqlite3_errmsg describes the latest call on the connection and owns its text, so the text is
  // copied into error at once. Without a connection the code alone supplies a general message.
  const char* message = db ? sqlite3_errmsg(db) : sqlite3_errstr(code);
  error->message = message ? message : "unknown error";
}

std::string text_or_empty(const char* text) { return text ? text : ""; }

// The bytes of a text or blob are borrowed from the SQLite value, not copied, so the view must not
// outlive it. NULL takes the default branch and leaves the view as constructed.
CellView view_of(sqlite3_value* value) {
  CellView v;
  switch (sqlite3_value_type(value)) {
    case SQLITE_INTEGER:
      v.storage = StorageClass::kInteger;
      v.integer = sqlite3_value_int64(value);
      break;
    case SQLITE_FLOAT:
      v.storage = StorageClass::kReal;
      v.real = sqlite3_value_double(value);
      break;
    case SQLITE_TEXT: {
      v.storage = StorageClass::kText;
      // The pointer is fetched before the byte count because sqlite3_value_text may convert the
      // encoding, and the count has to describe the converted form.
      const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(value));
      v.bytes = std::string_view(text ? text : "", static_cast<size_t>(sqlite3_value_bytes(value)));
      break;
    }
    case SQLITE_BLOB: {
      v.storage = StorageClass::kBlob;
      const auto* blob = static_cast<const char*>(sqlite3_value_blob(value));
      v.bytes = std::string_view(blob ? blob : "", static_cast<size_t>(sqlite3_value_bytes(value)));
      break;
    }
    default:
      break;
  }
  return v;
}

// The SQL functions run inside the database library: no exception may leave them.
template <typename Body>
void guard_function(sqlite3_context* context, Body&& body) noexcept {
  // The handler order matters: bad_alloc derives from std::exception and would otherwise lose its
  // out-of-memory code. The -1 lets SQLite measure the message up to its NUL.
  try {
    body();
  } catch (const std::bad_alloc&) {
    sqlite3_result_error_nomem(context);
  } catch (const std::exception& e) {
    sqlite3_result_error(context, e.what(), -1);
  } catch (...) {
    sqlite3_result_error(context, "unknown failure in a SQL function", -1);
  }
}

// Registered with exactly three arguments, so SQLite rejects other counts while compiling and
// args[0] to args[2] exist here. A refusal becomes an SQL error, which makes step() return kError.
void warn_function(sqlite3_context* context, int, sqlite3_value** args) {
  guard_function(context, [&] {
    auto* events = static_cast<DatabaseEvents*>(sqlite3_user_data(context));
    std::optional<std::string> refused =
        events->warn(view_of(args[0]), view_of(args[1]), view_of(args[2]));
    if (refused) {
      sqlite3_result_error(context, refused->c_str(), static_cast<int>(refused->size()));
    } else {
      sqlite3_result_null(context);
    }
  });
}

// A name that is not text skips the lookup and gives NULL, the same result as an unknown
// attribute.
void query_attribute_function(sqlite3_context* context, int, sqlite3_value** args) {
  guard_function(context, [&] {
    auto* events = static_cast<DatabaseEvents*>(sqlite3_user_data(context));
    CellView name = view_of(args[0]);
    const SqlValue* value =
        name.storage == StorageClass::kText ? events->query_attribute(name.bytes) : nullptr;
    if (!value) {
      sqlite3_result_null(context);
      return;
    }
    switch (value->storage) {
      case StorageClass::kInteger:
        sqlite3_result_int64(context, value->integer);
        break;
      case StorageClass::kReal:
        sqlite3_result_double(context, value->real);
        break;
      case StorageClass::kText:
        // SQLITE_TRANSIENT makes SQLite copy the bytes during the call, so the result does not
        // depend on how long the attribute stays alive.
        sqlite3_result_text64(context, value->bytes.data(), value->bytes.size(), SQLITE_TRANSIENT,
                              SQLITE_UTF8);
        break;
      case StorageClass::kBlob:
        sqlite3_result_blob64(context, value->bytes.data(), value->bytes.size(), SQLITE_TRANSIENT);
        break;
      case StorageClass::kNull:
        sqlite3_result_null(context);
        break;
    }
  });
}

// The pointer is the one registered in open(). A non-zero return would turn the commit into a
// rollback.
int commit_hook(void* events) {
  static_cast<DatabaseEvents*>(events)->committing();
  return 0;  // let the commit go ahead
}

// SQLite also calls this for updates and deletes, which are filtered out here.
void update_hook(void* events, int operation, const char*, const char*, sqlite3_int64) {
  if (operation == SQLITE_INSERT) static_cast<DatabaseEvents*>(events)->row_inserted();
}

}  // namespace

// Owns the prepared statement but borrows the connection, kept for error messages and metadata
// lookups. The destructors are defaulted in this file because unique_ptr needs the complete type
// to delete it.
struct Statement::Handles {
  sqlite3* db;
  sqlite3_stmt* statement;
  ~Handles() { sqlite3_finalize(statement); }
};

Statement::Statement(std::unique_ptr<Handles> handles) : handles_(std::move(handles)) {}

Statement::~Statement() = default;

// error is written just for kError. A failure also sets finished_, so the same error is reported
// once and the next call gives kDone.
StepResult Statement::step(DbError* error) {
  if (finished_) return StepResult::kDone;
  int rc = sqlite3_step(handles_->statement);
  if (rc == SQLITE_ROW) return StepResult::kRow;
  // After its end the database would start the statement over on the next step.
  finished_ = true;
  if (rc == SQLITE_DONE) return StepResult::kDone;
  fill_error(handles_->db, rc, false, error);
  return StepResult::kError;
}

int Statement::column_count() const { return sqlite3_column_count(handles_->statement); }

ColumnOrigin Statement::column_origin(int column) const {
  sqlite3_stmt* s = handles_->statement;
  ColumnOrigin origin;
  origin.name = text_or_empty(sqlite3_column_name(s, column));
  origin.origin_name = text_or_empty(sqlite3_column_origin_name(s, column));
  origin.table = text_or_empty(sqlite3_column_table_name(s, column));
  origin.database = text_or_empty(sqlite3_column_database_name(s, column));
  origin.declared_type = text_or_empty(sqlite3_column_decltype(s, column));
  // An expression has no table or origin name and skips the lookup. If the lookup fails, the three
  // flags keep their false defaults and no error is raised.
  if (!origin.table.empty() && !origin.origin_name.empty()) {
    int not_null = 0;
    int primary_key = 0;
    int auto_increment = 0;
    if (sqlite3_table_column_metadata(handles_->db, origin.database.c_str(), origin.table.c_str(),
                                      origin.origin_name.c_str(), nullptr, nullptr, &not_null,
                                      &primary_key, &auto_increment) == SQLITE_OK) {
      origin.not_null = not_null != 0;
      origin.primary_key = primary_key != 0;
      origin.auto_increment = auto_increment != 0;
    }
  }
  return origin;
}

CellView Statement::cell(int column) const {
  return view_of(sqlite3_column_value(handles_->statement, column));
}

// SQLite reports the highest parameter index, not the number of marks: a statement whose only
// parameter is ?5 gives 5.
int Statement::parameter_count() const { return sqlite3_bind_parameter_count(handles_->statement); }

std::string Statement::parameter_name(int index) const {
  // Indices start at 1, unlike the columns in cell(), which start at 0. A plain ? has no name in
  // SQLite and comes back as null.
  const char* name = sqlite3_bind_parameter_name(handles_->statement, index);
  return name ? name : "?";
}

std::string_view Statement::sql() const {
  const char* text = sqlite3_sql(handles_->statement);
  return text ? std::string_view(text) : std::string_view();
}

struct Database::Handles {
  sqlite3* db;
  // If a statement is still open, sqlite3_close_v2 puts off the real close until that statement is
  // finalized.
  ~Handles() { sqlite3_close_v2(db); }
};

Database::Database(std::unique_ptr<Handles> handles) : handles_(std::move(handles)) {}

Database::~Database() = default;

std::unique_ptr<Database> Database::open(const std::string& path, bool read_only,
                                         DatabaseEvents* events, DbError* error) {
  sqlite3* db = nullptr;
  int flags = read_only ? SQLITE_OPEN_READONLY : (SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
  int rc = sqlite3_open_v2(path.c_str(), &db, flags, nullptr);
  // SQLite usually sets db even when opening fails, and that handle must be closed too, so it gets
  // its owner before rc is checked. On the early returns the message is copied first and the
  // connection closes afterwards.
  std::unique_ptr<Handles> handles(new Handles{db});
  if (rc != SQLITE_OK) {
    fill_error(db, rc, false, error);
    return nullptr;
  }
  sqlite3_extended_result_codes(db, 1);
  sqlite3_busy_timeout(db, kBusyTimeoutMs);
  // SQLITE_DETERMINISTIC is left out: with it SQLite could evaluate a call with constant arguments
  // once and reuse the result, so warn() might not run for every row.
  constexpr int kFunctionFlags = SQLITE_UTF8;
  rc = sqlite3_create_function_v2(db, "warn", 3, kFunctionFlags, events, warn_function, nullptr,
                                  nullptr, nullptr);
  if (rc == SQLITE_OK) {
    rc = sqlite3_create_function_v2(db, "query_attribute", 1, kFunctionFlags, events,
                                    query_attribute_function, nullptr, nullptr, nullptr);
  }
  if (rc != SQLITE_OK) {
    fill_error(db, rc, false, error);
    return nullptr;
  }
  sqlite3_commit_hook(db, commit_hook, events);
  sqlite3_update_hook(db, update_hook, events);
  return std::unique_ptr<Database>(new Database(std::move(handles)));
}

// For "SELECT 1; SELECT 2" the first statement takes nine bytes and consumed becomes 9, where the
// next call can start. A failure leaves consumed at 0. error is not cleared here, so pass a fresh
// one to tell a blank part from a failure.
std::unique_ptr<Statement> Database::prepare(std::string_view text, size_t* consumed,
                                             DbError* error) {
  *consumed = 0;
  // sqlite3_prepare_v2 takes the length as an int, so a longer text could not be passed with its
  // true size.
  if (text.size() > static_cast<size_t>(INT_MAX)) {
    error->code = SQLITE_TOOBIG;
    error->kind = ErrorKind::kOther;
    error->message = "The statement text is too long";
    return nullptr;
  }
  sqlite3_stmt* statement = nullptr;
  const char* tail = nullptr;
  int rc = sqlite3_prepare_v2(handles_->db, text.data(), static_cast<int>(text.size()), &statement,
                              &tail);
  if (rc != SQLITE_OK) {
    // With preparing set, SQLITE_ERROR becomes kSyntax, which covers unknown tables and columns as
    // well as bad grammar.
    fill_error(handles_->db, rc, true, error);
    return nullptr;
  }
  *consumed = tail ? static_cast<size_t>(tail - text.data()) : text.size();
  if (!statement) return nullptr;
  std::unique_ptr<Statement::Handles> handles(new Statement::Handles{handles_->db, statement});
  return std::unique_ptr<Statement>(new Statement(std::move(handles)));
}

// Counts from the opening of the connection and includes rows changed by triggers, while changes()
// covers just the rows that the latest INSERT, UPDATE or DELETE changed directly.
int64_t Database::total_changes() const { return sqlite3_total_changes64(handles_->db); }
int64_t Database::changes() const { return sqlite3_changes64(handles_->db); }
int64_t Database::last_insert_rowid() const { return sqlite3_last_insert_rowid(handles_->db); }

}  // namespace quarnrouter::client::platform
