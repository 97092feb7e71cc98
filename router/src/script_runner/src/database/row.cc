/*
 * Turns the texts of the client's current row into typed values, one field at a time and only when
 * asked. A getter first looks up the column, which checks the index, then rejects NULL and unfit
 * types where it needs a value, and last parses the text in place. Nothing is cached, so asking
 * twice parses twice. The text pointers are borrowed and swapped by reset, while the column types
 * come from the result, which must therefore describe the same row.
 */
#include "database/row.h"

#include <cstring>
#include <limits>

#include "database/result.h"
#include "database/row_field_rules.h"
#include "utils/utils_encoding.h"

namespace shcore::polyglot::database {

using script_runner::db::IColumn;
using script_runner::db::Type;

namespace {

// Makes the getter's exception for a problem text.
auto error_maker(const char* getter, std::uint32_t index) {
  // Returns the exception instead of throwing it, so one maker serves both a direct throw and
  // text_to_number. Only the pointer to the getter's name is captured, so the name must outlive
  // the maker; the callers pass string literals.
  return [getter, index](std::string_view problem) {
    return bad_field(field_error_text(getter, index, problem), index);
  };
}

[[noreturn]] void fail(const char* getter, std::uint32_t index, std::string_view problem) {
  throw error_maker(getter, index)(problem);
}

[[noreturn]] void fail_type(const char* getter, std::uint32_t index, Type type) {
  throw bad_field(field_type_error_text(getter, index, type), index);
}

std::uint32_t field_count(const DbResult* result) {
  return static_cast<std::uint32_t>(result->get_metadata().size());
}

}  // namespace

Row::Row(DbResult* result) : m_result(result), m_num_fields(field_count(result)) {}

Row::Row(DbResult* result, char** texts, unsigned long* lengths)
    : m_result(result), m_row(texts), m_lengths(lengths), m_num_fields(field_count(result)) {}

// The field count is not refreshed here, so a result set with other columns needs a new view.
void Row::reset(char** texts, unsigned long* lengths) {
  m_row = texts;
  m_lengths = lengths;
}

const IColumn& Row::column(const char* getter, std::uint32_t index) const {
  const auto& metadata = m_result->get_metadata();
  // The metadata can only have changed under a view that its result failed to replace.
  if (index >= m_num_fields || index >= metadata.size()) fail(getter, index, k_index_out_of_bounds);
  return *metadata[index];
}

// Does not check the index, so column() has to run first. Without row data each field reads as
// NULL.
const char* Row::text(std::uint32_t index) const {
  return m_row == nullptr ? nullptr : m_row[index];
}

// The strlen fallback stops at the first zero byte, so binary values are whole only when lengths
// were given.
std::size_t Row::length(std::uint32_t index) const {
  return m_lengths == nullptr ? std::strlen(m_row[index]) : m_lengths[index];
}

const IColumn& Row::present(const char* getter, std::uint32_t index) const {
  const IColumn& col = column(getter, index);
  if (text(index) == nullptr) fail(getter, index, k_field_is_null);
  return col;
}

Type Row::get_type(std::uint32_t index) const { return column("get_type", index).get_type(); }

bool Row::is_null(std::uint32_t index) const {
  (void)column("is_null", index);
  return text(index) == nullptr;
}

// SQL NULL gives the word NULL, which a caller can tell from a text of the same letters only
// through is_null. Bit fields arrive as raw bytes and are turned into readable digits; other types
// return the server's text unchanged.
std::string Row::get_as_string(std::uint32_t index) const {
  const IColumn& col = column("get_as_string", index);
  if (text(index) == nullptr) return "NULL";
  if (col.get_type() == Type::Bit) {
    const auto [value, bits] = get_bit(index);
    return shcore::bits_to_string(value, bits);
  }
  return std::string(text(index), length(index));
}

std::pair<const char*, std::size_t> Row::get_string_data(std::uint32_t index) const {
  const Type type = present("get_string_data", index).get_type();
  if (!is_string_kind(type)) fail_type("get_string_data", index, type);
  return {text(index), length(index)};
}

std::string Row::get_string(std::uint32_t index) const {
  const Type type = present("get_string", index).get_type();
  if (!is_string_kind(type)) fail_type("get_string", index, type);
  return std::string(text(index), length(index));
}

// Accepts any column type and does not throw for NULL: that gives a null pointer and size 0,
// whereas an empty text gives a non-null pointer and size 0.
void Row::get_raw_data(std::uint32_t index, const char** data, std::size_t* size) const {
  (void)column("get_raw_data", index);
  *data = text(index);
  *size = *data == nullptr ? 0 : length(index);
}

std::int64_t Row::get_int(std::uint32_t index) const {
  const IColumn& col = present("get_int", index);
  const std::string_view value(text(index), length(index));
  if (!is_integer_kind(col.get_type(), value)) fail_type("get_int", index, col.get_type());
  const auto error = error_maker("get_int", index);
  // An unsigned column is parsed over the full unsigned range before narrowing:
  // 9223372036854775807 is returned, 9223372036854775808 is refused.
  if (col.is_unsigned()) {
    const auto number = text_to_number<std::uint64_t>(value, k_exceeds_range, error);
    if (number > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
      throw error(k_exceeds_range);
    }
    return static_cast<std::int64_t>(number);
  }
  return text_to_number<std::int64_t>(value, k_out_of_range, error);
}

std::uint64_t Row::get_uint(std::uint32_t index) const {
  const IColumn& col = present("get_uint", index);
  const std::string_view value(text(index), length(index));
  if (!is_integer_kind(col.get_type(), value)) fail_type("get_uint", index, col.get_type());
  const auto error = error_maker("get_uint", index);
  if (col.is_unsigned()) return text_to_number<std::uint64_t>(value, k_exceeds_range, error);
  // Parsing as signed first lets -5 be read as a number and then refused as out of range.
  const auto number = text_to_number<std::int64_t>(value, k_out_of_range, error);
  if (number < 0) throw error(k_out_of_range);
  return static_cast<std::uint64_t>(number);
}

template <typename T>
T Row::get_real(const char* getter, std::uint32_t index, std::string_view range_problem) const {
  const Type type = present(getter, index).get_type();
  if (!is_floating_kind(type)) fail_type(getter, index, type);
  return text_to_number<T>(std::string_view(text(index), length(index)), range_problem,
                           error_maker(getter, index));
}

float Row::get_float(std::uint32_t index) const {
  return get_real<float>("get_float", index, k_float_out_of_range);
}

double Row::get_double(std::uint32_t index) const {
  return get_real<double>("get_double", index, k_double_out_of_range);
}

std::pair<std::uint64_t, int> Row::get_bit(std::uint32_t index) const {
  const IColumn& col = present("get_bit", index);
  if (col.get_type() != Type::Bit) fail_type("get_bit", index, col.get_type());
  std::uint64_t value = 0;
  const std::size_t size = length(index);
  // An empty value or one longer than 8 bytes does not fail; it leaves the value at 0.
  if (size >= 1 && size <= 8) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(text(index));
    // The first byte is the most significant: bytes 1 and 2 give 1 * 256 + 2 = 258. Reading them
    // as unsigned keeps a byte of 128 or more from being sign-extended over the higher bits.
    for (std::size_t i = 0; i < size; ++i) value = (value << 8) | bytes[i];
  }
  // The width is the column's length, not the bytes received: two bytes in a column of length 10
  // report 10, not 16.
  return {value, static_cast<int>(col.get_length())};
}

}  // namespace shcore::polyglot::database
