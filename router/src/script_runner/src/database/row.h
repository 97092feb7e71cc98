// Row: a view of the client's current row of a result. It reads the texts the server sent in
// place, typed by the result's column metadata; the result hands it new texts at every
// fetch, so a view stays valid only until the next fetch of its result.

#ifndef ROUTER_SRC_SCRIPT_RUNNER_SRC_DATABASE_ROW_H_
#define ROUTER_SRC_SCRIPT_RUNNER_SRC_DATABASE_ROW_H_

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

#include "script_runner_db_interface.h"

namespace shcore::polyglot::database {

class DbResult;

// A failed access to a field of a Row; carries the field's index.
class bad_field : public std::invalid_argument {
 public:
  bad_field(const std::string& message, std::uint32_t index)
      : std::invalid_argument(message), m_index(index) {}

  [[nodiscard]] std::uint32_t field() const { return m_index; }

 private:
  std::uint32_t m_index;
};

// The getters throw bad_field. A value sent as text must be a whole number for the number
// getters; otherwise they fail with "field value is not a number".
class Row : public script_runner::db::IRow {
 public:
  // A view without data: every field reads as NULL. The number of fields is that of the
  // result's metadata now. REQUIRES: `result` outlives the view.
  explicit Row(DbResult* result);
  // `texts` holds one NUL-terminated text per field (null for SQL NULL), `lengths` their
  // byte lengths (when null, each text runs to its NUL).
  Row(DbResult* result, char** texts, unsigned long* lengths);

  void reset(char** texts, unsigned long* lengths);

  [[nodiscard]] std::uint32_t num_fields() const override { return m_num_fields; }
  [[nodiscard]] script_runner::db::Type get_type(std::uint32_t index) const override;
  [[nodiscard]] bool is_null(std::uint32_t index) const override;
  [[nodiscard]] std::string get_as_string(std::uint32_t index) const override;
  [[nodiscard]] std::string get_string(std::uint32_t index) const override;
  [[nodiscard]] std::int64_t get_int(std::uint32_t index) const override;
  [[nodiscard]] std::uint64_t get_uint(std::uint32_t index) const override;
  [[nodiscard]] float get_float(std::uint32_t index) const override;
  [[nodiscard]] double get_double(std::uint32_t index) const override;
  [[nodiscard]] std::pair<const char*, std::size_t> get_string_data(
      std::uint32_t index) const override;
  void get_raw_data(std::uint32_t index, const char** data, std::size_t* length) const override;
  [[nodiscard]] std::pair<std::uint64_t, int> get_bit(std::uint32_t index) const override;

 private:
  // The column of a field; bad_field "index out of bounds" for one the row does not have.
  [[nodiscard]] const script_runner::db::IColumn& column(const char* getter,
                                                         std::uint32_t index) const;
  [[nodiscard]] const char* text(std::uint32_t index) const;
  // get_float and get_double.
  template <typename T>
  [[nodiscard]] T get_real(const char* getter, std::uint32_t index,
                           std::string_view range_problem) const;
  // REQUIRES: the field is not NULL.
  [[nodiscard]] std::size_t length(std::uint32_t index) const;
  // The column of a field that is not NULL; bad_field otherwise.
  [[nodiscard]] const script_runner::db::IColumn& present(const char* getter,
                                                          std::uint32_t index) const;

  DbResult* m_result;
  char** m_row = nullptr;
  unsigned long* m_lengths = nullptr;
  std::uint32_t m_num_fields;
};

}  // namespace shcore::polyglot::database

#endif  // ROUTER_SRC_SCRIPT_RUNNER_SRC_DATABASE_ROW_H_
