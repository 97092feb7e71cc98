// The database interfaces through which scripts and the executor's caller run statements
// and read their results: the value type of a column, column metadata, rows, warnings,
// results and sessions.
//
// A session and everything read from it is used on one thread at a time (the run thread of
// the script that opened it); a result's stop of its pre-fetch is the one exception.

#ifndef ROUTER_SRC_SCRIPT_RUNNER_SRC_SCRIPT_RUNNER_DB_INTERFACE_H_
#define ROUTER_SRC_SCRIPT_RUNNER_SRC_SCRIPT_RUNNER_DB_INTERFACE_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace script_runner::db {

// The value type of a result column. The numbers are stored and compared.
enum class Type {
  Null = 0,
  String = 1,
  Integer = 2,
  UInteger = 3,
  Float = 4,
  Double = 5,
  Decimal = 6,
  Bytes = 7,
  Geometry = 8,
  Json = 9,
  Date = 10,
  Time = 11,
  DateTime = 12,
  Bit = 13,
  Enum = 14,
  Set = 15,
  Vector = 16,
};

// One warning of a result.
struct Warning {
  enum class Level { Note = 0, Warn = 1, Error = 2 };

  Level level = Level::Note;
  std::string msg;
  std::uint32_t code = 0;
};

// The metadata of one result column.
class IColumn {
 public:
  [[nodiscard]] virtual const std::string& get_catalog() const = 0;
  [[nodiscard]] virtual const std::string& get_schema() const = 0;
  [[nodiscard]] virtual const std::string& get_table_name() const = 0;
  [[nodiscard]] virtual const std::string& get_table_label() const = 0;
  [[nodiscard]] virtual const std::string& get_column_name() const = 0;
  [[nodiscard]] virtual const std::string& get_column_label() const = 0;
  [[nodiscard]] virtual std::uint32_t get_length() const = 0;
  [[nodiscard]] virtual int get_fractional() const = 0;
  [[nodiscard]] virtual Type get_type() const = 0;
  [[nodiscard]] virtual std::string get_dbtype() const = 0;
  [[nodiscard]] virtual std::uint32_t get_collation() const = 0;
  [[nodiscard]] virtual const std::string& get_flags() const = 0;
  [[nodiscard]] virtual bool is_unsigned() const = 0;
  [[nodiscard]] virtual bool is_zerofill() const = 0;
  [[nodiscard]] virtual bool is_binary() const = 0;
  [[nodiscard]] virtual bool is_numeric() const = 0;
  virtual ~IColumn();
};

// One row of a result. Indexes count from 0. Getters check, in this order, that the index
// is below num_fields(), that the field is not NULL and that its type suits the getter, and
// throw std::invalid_argument (or a type derived from it) naming the getter and the index.
class IRow {
 public:
  [[nodiscard]] virtual std::uint32_t num_fields() const = 0;
  [[nodiscard]] virtual Type get_type(std::uint32_t index) const = 0;
  [[nodiscard]] virtual bool is_null(std::uint32_t index) const = 0;
  // Any type as text; "NULL" for a NULL field.
  [[nodiscard]] virtual std::string get_as_string(std::uint32_t index) const = 0;
  [[nodiscard]] virtual std::string get_string(std::uint32_t index) const = 0;
  // get_string as wide characters.
  [[nodiscard]] virtual std::wstring get_wstring(std::uint32_t index) const;
  [[nodiscard]] virtual std::int64_t get_int(std::uint32_t index) const = 0;
  [[nodiscard]] virtual std::uint64_t get_uint(std::uint32_t index) const = 0;
  [[nodiscard]] virtual float get_float(std::uint32_t index) const = 0;
  [[nodiscard]] virtual double get_double(std::uint32_t index) const = 0;
  // The text and its length; valid while the row keeps its data.
  [[nodiscard]] virtual std::pair<const char*, std::size_t> get_string_data(
      std::uint32_t index) const = 0;
  // The field's bytes (null for NULL) and their length; valid while the row keeps its data.
  virtual void get_raw_data(std::uint32_t index, const char** data, std::size_t* length) const = 0;
  // The value of a Bit field and its number of bits.
  [[nodiscard]] virtual std::pair<std::uint64_t, int> get_bit(std::uint32_t index) const = 0;
  virtual ~IRow();
};

// The result of one statement: rows of one result set at a time, counters, warnings,
// transaction identifiers and the statement id.
class IResult {
 public:
  // The next row, valid until the next call; null at the end.
  [[nodiscard]] virtual const IRow* fetch_one() = 0;
  // Moves to the statement's next result set; false when there is none.
  virtual bool next_resultset() = 0;
  // The next warning not read yet; null when none is left.
  [[nodiscard]] virtual std::unique_ptr<Warning> fetch_one_warning() = 0;
  [[nodiscard]] virtual std::uint64_t get_auto_increment_value() const = 0;
  [[nodiscard]] virtual bool has_resultset() const = 0;
  [[nodiscard]] virtual std::uint64_t get_affected_row_count() const = 0;
  [[nodiscard]] virtual std::uint64_t get_fetched_row_count() const = 0;
  [[nodiscard]] virtual std::uint32_t get_warning_count() const = 0;
  [[nodiscard]] virtual std::string get_info() const = 0;
  [[nodiscard]] virtual const std::vector<std::string>& get_gtids() const = 0;
  [[nodiscard]] virtual const std::vector<std::shared_ptr<IColumn>>& get_metadata() const = 0;
  [[nodiscard]] virtual std::string get_statement_id() const = 0;
  // Reads the remaining rows into memory, so that they outlive the next statement.
  virtual bool buffer() = 0;
  // Delivers the rows again from the first, where the result can.
  virtual void rewind() = 0;
  virtual ~IResult();

  // Seconds the statement took to run; set by the session that ran it.
  [[nodiscard]] double get_execution_time() const { return m_execution_time; }
  void set_execution_time(double seconds) { m_execution_time = seconds; }

 private:
  double m_execution_time = 0.0;
};

class ISession {
 public:
  // Runs SQL and gives its result, read row by row.
  virtual std::shared_ptr<IResult> run_sql(const std::string& sql) = 0;
  // Discards whatever the connection still has to deliver.
  virtual void reset() = 0;
  virtual ~ISession();
};

}  // namespace script_runner::db

#endif  // ROUTER_SRC_SCRIPT_RUNNER_SRC_SCRIPT_RUNNER_DB_INTERFACE_H_
