/*
 * Keeps a row in memory, so that it stays readable after its source has moved on. Row_copy reads
 * every field of the source once, with the getter that fits its type, and stores the type and a
 * boxed value in two parallel vectors, where a null box means SQL NULL. The getters later check
 * index, NULL and type, then open the box by its exact C++ type. The type chosen when copying and
 * the one asked for when reading must therefore agree.
 */
#include "database/row_copy.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <stdexcept>

#include "database/row_field_rules.h"
#include "utils/utils_encoding.h"
#include "utils/utils_string.h"

namespace shcore::polyglot::database {

using script_runner::db::Type;

namespace {

// Makes the getter's exception for a problem text.
auto error_maker(const char* getter, std::uint32_t index) {
  return [getter, index](std::string_view problem) {
    return std::invalid_argument(field_error_text(getter, index, problem));
  };
}

[[noreturn]] void fail(const char* getter, std::uint32_t index, std::string_view problem) {
  throw error_maker(getter, index)(problem);
}

[[noreturn]] void fail_type(const char* getter, std::uint32_t index, Type type) {
  throw std::invalid_argument(field_type_error_text(getter, index, type));
}

// Fixed notation with six decimals, independent of the process locale.
std::string fixed_text(double value) {
  char text[400];  // the largest double has 309 digits before the point
  // The longest output is a sign, 309 digits, the point and six decimals, 317 characters, so the
  // conversion cannot run out of room and its error code needs no check. No NUL is written; the
  // end pointer gives the length. 1.5 becomes 1.500000.
  const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 6);
  return std::string(text, result.ptr);
}

// T is deduced from the getter's return type, and stored() must later name exactly that type: a
// boxed float cannot be opened as a double.
template <typename T>
std::unique_ptr<Mem_row::Field_data_base> field(T value) {
  return std::make_unique<Mem_row::Field_data<T>>(std::move(value));
}

}  // namespace

Mem_row::Field_data_base::~Field_data_base() = default;

// Starts with an empty field set rather than a null pointer, so the getters can use it unchecked
// on a row without fields.
Mem_row::Mem_row() : m_fields(std::make_shared<Fields>()) {}

std::uint32_t Mem_row::num_fields() const {
  return static_cast<std::uint32_t>(m_fields->types.size());
}

Type Mem_row::checked_type(const char* getter, std::uint32_t index) const {
  if (index >= m_fields->types.size()) fail(getter, index, k_index_out_of_bounds);
  return m_fields->types[index];
}

Type Mem_row::present_type(const char* getter, std::uint32_t index) const {
  // The index is checked here, although is_null checks it too, so that the error names the calling
  // getter and not is_null.
  const Type type = checked_type(getter, index);
  if (is_null(index)) fail(getter, index, k_field_is_null);
  return type;
}

template <typename T>
const T& Mem_row::stored(std::uint32_t index) const {
  // Both vectors must have the same length, otherwise an index could pair a type with the wrong
  // value.
  if (m_fields->values.size() != m_fields->types.size() || index >= m_fields->values.size()) {
    throw std::invalid_argument("Attempt to access invalid field");
  }
  // The cast gives null for a NULL field as well as for a box of another type, so both end in the
  // same exception. The reference returned on success points into the box; get_string_data relies
  // on that to hand out a pointer without copying.
  const auto* data = dynamic_cast<const Field_data<T>*>(m_fields->values[index].get());
  if (data == nullptr) throw std::invalid_argument("Attempt to access invalid field");
  return data->value();
}

Type Mem_row::get_type(std::uint32_t index) const { return checked_type("get_type", index); }

bool Mem_row::is_null(std::uint32_t index) const {
  (void)checked_type("is_null", index);
  return index >= m_fields->values.size() || m_fields->values[index] == nullptr;
}

std::string Mem_row::get_as_string(std::uint32_t index) const {
  const Type type = checked_type("get_as_string", index);
  if (is_null(index) || type == Type::Null) return "NULL";
  switch (type) {
    case Type::Integer:
      return lexical_cast(stored<std::int64_t>(index));
    case Type::UInteger:
      return lexical_cast(stored<std::uint64_t>(index));
    case Type::Float:
      // Float and Double are written anew from the number, so the digits may differ from the text
      // the server sent: 1.5 there reads 1.500000 here.
      return fixed_text(stored<float>(index));
    case Type::Double:
      return fixed_text(stored<double>(index));
    default:
      // Relies on the order of the enum: a type placed after Vector is rejected, while the
      // remaining ones, Decimal and Bit included, are expected to be stored as strings.
      if (static_cast<int>(type) > static_cast<int>(Type::Vector)) {
        throw std::invalid_argument("Unknown type in field");
      }
      return stored<std::string>(index);
  }
}

std::string Mem_row::get_string(std::uint32_t index) const {
  const Type type = present_type("get_string", index);
  if (!is_string_kind(type)) fail_type("get_string", index, type);
  return stored<std::string>(index);
}

std::pair<const char*, std::size_t> Mem_row::get_string_data(std::uint32_t index) const {
  const Type type = present_type("get_string_data", index);
  if (!is_string_kind(type)) fail_type("get_string_data", index, type);
  const std::string& text = stored<std::string>(index);
  return {text.data(), text.size()};
}

void Mem_row::get_raw_data(std::uint32_t index, const char** data, std::size_t* length) const {
  (void)checked_type("get_raw_data", index);
  if (is_null(index)) {
    *data = nullptr;
    *length = 0;
    return;
  }
  // The row has a single buffer for this, so the pointer handed out lasts only until the next call
  // for a field that is not NULL, even though the method is const. Numbers come out as text, not
  // as their binary form.
  m_raw_buffer = get_as_string(index);
  *data = m_raw_buffer.data();
  *length = m_raw_buffer.size();
}

std::int64_t Mem_row::get_int(std::uint32_t index) const {
  const Type type = present_type("get_int", index);
  const auto error = error_maker("get_int", index);
  switch (type) {
    case Type::Integer:
      return stored<std::int64_t>(index);
    case Type::UInteger: {
      const std::uint64_t value = stored<std::uint64_t>(index);
      if (value > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
        throw error(k_out_of_range);
      }
      return static_cast<std::int64_t>(value);
    }
    case Type::Decimal: {
      const std::string& text = stored<std::string>(index);
      // A decimal whose text does not pass as an integer leaves the switch and gets the same type
      // error as an unfit type.
      if (!is_integer_kind(type, text)) break;
      return text_to_number<std::int64_t>(text, k_out_of_range, error);
    }
    default:
      break;
  }
  fail_type("get_int", index, type);
}

std::uint64_t Mem_row::get_uint(std::uint32_t index) const {
  const Type type = present_type("get_uint", index);
  const auto error = error_maker("get_uint", index);
  switch (type) {
    case Type::UInteger:
      return stored<std::uint64_t>(index);
    case Type::Integer: {
      const std::int64_t value = stored<std::int64_t>(index);
      // Without this test the cast would turn -1 into 18446744073709551615.
      if (value < 0) throw error(k_out_of_range);
      return static_cast<std::uint64_t>(value);
    }
    case Type::Decimal: {
      const std::string& text = stored<std::string>(index);
      if (!is_integer_kind(type, text)) break;
      // Checked before the unsigned parse, so that a negative decimal is reported as out of range,
      // like a negative Integer.
      if (!text.empty() && text[0] == '-') throw error(k_out_of_range);
      return text_to_number<std::uint64_t>(text, k_out_of_range, error);
    }
    default:
      break;
  }
  fail_type("get_uint", index, type);
}

template <typename T>
T Mem_row::get_real(const char* getter, std::uint32_t index, std::string_view range_problem) const {
  const Type type = present_type(getter, index);
  switch (type) {
    case Type::Float:
      // A float fits either result type exactly, so no range check is needed.
      return stored<float>(index);
    case Type::Double: {
      const double value = stored<double>(index);
      // Narrowing a double beyond the float range would be undefined.
      if (std::isfinite(value) && std::fabs(value) > std::numeric_limits<T>::max()) {
        throw error_maker(getter, index)(range_problem);
      }
      return static_cast<T>(value);
    }
    case Type::Decimal:
      return text_to_number<T>(stored<std::string>(index), range_problem,
                               error_maker(getter, index));
    default:
      fail_type(getter, index, type);
  }
}

float Mem_row::get_float(std::uint32_t index) const {
  return get_real<float>("get_float", index, k_float_out_of_range);
}

double Mem_row::get_double(std::uint32_t index) const {
  return get_real<double>("get_double", index, k_double_out_of_range);
}

std::pair<std::uint64_t, int> Mem_row::get_bit(std::uint32_t index) const {
  const Type type = present_type("get_bit", index);
  if (type != Type::Bit) fail_type("get_bit", index, type);
  // The stored string holds the digits made by get_as_string during the copy, not the server's raw
  // bytes. Value and width both come from it, as there is no column to ask here.
  return shcore::string_to_bits(stored<std::string>(index));
}

// Inserts a NULL field. A position equal to the current size appends; a smaller one moves the
// later fields up by one, so indexes taken before no longer match. Both vectors grow together,
// which stored() depends on.
void Mem_row::add_field(Type type, std::uint32_t position) {
  if (position > m_fields->types.size()) {
    throw std::invalid_argument("Attempt to insert column past row size");
  }
  m_fields->types.insert(m_fields->types.begin() + position, type);
  m_fields->values.insert(m_fields->values.begin() + position, nullptr);
}

void Mem_row::add_field(Type type) { add_field(type, num_fields()); }

// The caller must box the C++ type that the getters expect for this type, since a mismatch is
// noticed only when the field is read. A null box makes the field NULL.
void Mem_row::append_field(Type type, std::unique_ptr<Field_data_base> value) {
  m_fields->types.push_back(type);
  m_fields->values.push_back(std::move(value));
}

// Converts every value at once, so a text that does not parse throws here and no copy comes into
// being, rather than failing when the field is read.
Row_copy::Row_copy(const script_runner::db::IRow& row) {
  const std::uint32_t count = row.num_fields();
  for (std::uint32_t i = 0; i < count; ++i) {
    const Type type = row.get_type(i);
    // Tested before the typed getters, which throw for NULL. The type is still recorded, so
    // get_type keeps answering for a NULL field.
    if (row.is_null(i) || type == Type::Null) {
      append_field(type, nullptr);
      continue;
    }
    switch (type) {
      case Type::Integer:
        append_field(type, field(row.get_int(i)));
        break;
      case Type::UInteger:
        append_field(type, field(row.get_uint(i)));
        break;
      case Type::Float:
        append_field(type, field(row.get_float(i)));
        break;
      case Type::Double:
        append_field(type, field(row.get_double(i)));
        break;
      // A decimal stays text, so no digits are lost to binary rounding; the number getters parse
      // it on demand.
      case Type::Decimal:
      case Type::Bit:
        append_field(type, field(row.get_as_string(i)));
        break;
      default:
        append_field(type, field(row.get_string(i)));
        break;
    }
  }
}

}  // namespace shcore::polyglot::database
