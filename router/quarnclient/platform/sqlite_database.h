// The one way into SQLite: a database connection and its prepared statements, with the SQL
// functions and hooks that the client layer needs. No SQLite type appears outside
// sqlite_database.cc.
//
// A Database and its statements are used by one thread at a time. Statements must be
// destroyed before their Database.
#ifndef ROUTER_QUARNCLIENT_PLATFORM_SQLITE_DATABASE_H_
#define ROUTER_QUARNCLIENT_PLATFORM_SQLITE_DATABASE_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "src/sql_value.h"

namespace quarnrouter::client::platform {

// What failed, as far as the client's SQL states care.
enum class ErrorKind { kSyntax, kConstraint, kReadOnly, kOther };

struct DbError {
  unsigned int code = 0;  // the extended result code
  ErrorKind kind = ErrorKind::kOther;
  std::string message;
};

// Where a result column comes from. The names are empty for an expression.
struct ColumnOrigin {
  std::string name;
  std::string origin_name;
  std::string table;
  std::string database;
  std::string declared_type;
  bool not_null = false;
  bool primary_key = false;
  bool auto_increment = false;
};

// Called back while SQL runs on a Database, on the thread that runs it.
class DatabaseEvents {
 public:
  virtual ~DatabaseEvents() = default;
  // The SQL function warn(level, code, message); an error text refuses the call.
  virtual std::optional<std::string> warn(const CellView& level, const CellView& code,
                                          const CellView& message) = 0;
  // The SQL function query_attribute(name); null when there is none.
  virtual const SqlValue* query_attribute(std::string_view name) = 0;
  // A write transaction is about to commit.
  virtual void committing() = 0;
  // A row was inserted into a rowid table.
  virtual void row_inserted() = 0;
};

enum class StepResult { kRow, kDone, kError };

class Statement {
 public:
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  ~Statement();

  // Runs to the next row. Once it has given kDone or kError it gives kDone without running
  // the statement again.
  [[nodiscard]] StepResult step(DbError* error);

  [[nodiscard]] int column_count() const;
  [[nodiscard]] ColumnOrigin column_origin(int column) const;
  // The value of a column in the current row; the bytes stay valid until the next step.
  [[nodiscard]] CellView cell(int column) const;

  [[nodiscard]] int parameter_count() const;
  // "?", "?2", ":name" and so on.
  [[nodiscard]] std::string parameter_name(int index) const;

  // The text of this statement alone.
  [[nodiscard]] std::string_view sql() const;

 private:
  friend class Database;
  struct Handles;
  explicit Statement(std::unique_ptr<Handles> handles);

  std::unique_ptr<Handles> handles_;
  bool finished_ = false;
};

class Database {
 public:
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;
  ~Database();

  // Opens a file (created when missing unless read_only) or ":memory:"; events must outlive
  // the Database. Null with *error filled on failure.
  [[nodiscard]] static std::unique_ptr<Database> open(const std::string& path, bool read_only,
                                                      DatabaseEvents* events, DbError* error);

  // Prepares the first statement of text; *consumed is set to the bytes it took. Gives null
  // with *consumed > 0 when that part holds only blanks, comments or ";", and null with
  // error->code != 0 when it does not compile.
  [[nodiscard]] std::unique_ptr<Statement> prepare(std::string_view text, size_t* consumed,
                                                   DbError* error);

  [[nodiscard]] int64_t total_changes() const;
  [[nodiscard]] int64_t changes() const;
  [[nodiscard]] int64_t last_insert_rowid() const;

 private:
  struct Handles;
  explicit Database(std::unique_ptr<Handles> handles);

  std::unique_ptr<Handles> handles_;
};

}  // namespace quarnrouter::client::platform

#endif  // ROUTER_QUARNCLIENT_PLATFORM_SQLITE_DATABASE_H_
