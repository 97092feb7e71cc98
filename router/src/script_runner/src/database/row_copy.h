// Owned rows: Mem_row stores typed values (numbers as numbers, everything else as text) and
// outlives the client's row it came from; Row_copy fills one from any row. Results keep
// copies to buffer and pre-fetch rows.
//
// Copies of a Mem_row share their fields. The getters throw std::invalid_argument.

#ifndef ROUTER_SRC_SCRIPT_RUNNER_SRC_DATABASE_ROW_COPY_H_
#define ROUTER_SRC_SCRIPT_RUNNER_SRC_DATABASE_ROW_COPY_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "script_runner_db_interface.h"

namespace shcore::polyglot::database {

class Mem_row : public script_runner::db::IRow {
 public:
  class Field_data_base {
   public:
    virtual ~Field_data_base();
  };

  // A stored value: std::string, std::int64_t, std::uint64_t, float or double.
  template <typename T>
  class Field_data : public Field_data_base {
   public:
    explicit Field_data(T value) : m_value(std::move(value)) {}
    [[nodiscard]] const T& value() const { return m_value; }

   private:
    T m_value;
  };

  Mem_row();

  [[nodiscard]] std::uint32_t num_fields() const override;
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
  // get_as_string of the field, kept in the row until its next get_raw_data.
  void get_raw_data(std::uint32_t index, const char** data, std::size_t* length) const override;
  [[nodiscard]] std::pair<std::uint64_t, int> get_bit(std::uint32_t index) const override;

  // Inserts a NULL field of the type before `position`; a position past the last field
  // throws std::invalid_argument "Attempt to insert column past row size".
  void add_field(script_runner::db::Type type, std::uint32_t position);
  // Appends a NULL field of the type.
  void add_field(script_runner::db::Type type);

 protected:
  // Appends a field; a null value is SQL NULL.
  void append_field(script_runner::db::Type type, std::unique_ptr<Field_data_base> value);

 private:
  struct Fields {
    std::vector<script_runner::db::Type> types;
    std::vector<std::unique_ptr<Field_data_base>> values;
  };

  // The type of a field after the index check; "index out of bounds" otherwise.
  [[nodiscard]] script_runner::db::Type checked_type(const char* getter, std::uint32_t index) const;
  // The type of a field that is not NULL.
  [[nodiscard]] script_runner::db::Type present_type(const char* getter, std::uint32_t index) const;
  // get_float and get_double.
  template <typename T>
  [[nodiscard]] T get_real(const char* getter, std::uint32_t index,
                           std::string_view range_problem) const;
  // The stored value as a T; "Attempt to access invalid field" when it is not one.
  template <typename T>
  [[nodiscard]] const T& stored(std::uint32_t index) const;

  std::shared_ptr<Fields> m_fields;
  mutable std::string m_raw_buffer;
};

class Row_copy : public Mem_row {
 public:
  // Copies every field of `row`: integers and floating values through their getters,
  // Decimal and Bit as the text of get_as_string, everything else through get_string.
  explicit Row_copy(const script_runner::db::IRow& row);
};

}  // namespace shcore::polyglot::database

#endif  // ROUTER_SRC_SCRIPT_RUNNER_SRC_DATABASE_ROW_COPY_H_
