/*
 * Sorts database field types by the getters that accept them, builds the getters' error texts and
 * turns number texts into values. The parse_number overloads share two templates, std::from_chars
 * for the integers and the C library's strtof_l and strtod_l for the floating types, and both
 * report failure through Number_text, leaving the caller to choose the exception.
 */
#include "database/row_field_rules.h"

#include <locale.h>

#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <system_error>

#include "database/column.h"
#include "utils/utils_string.h"

namespace shcore::polyglot::database {

using script_runner::db::Type;

namespace {

// Numbers from the database always use '.', whatever locale the process runs in.
locale_t c_numeric_locale() {
  static const locale_t locale = newlocale(LC_NUMERIC_MASK, "C", static_cast<locale_t>(nullptr));
  return locale;
}

template <typename T>
Number_text parse_integer(std::string_view text, T* value) {
  // from_chars takes no leading blanks or '+'. For "12.0" it stops at the '.', so ptr != end gives
  // Not_a_number although 12 is already in *value: look at the result before the value. Overflow
  // is tested first, or the next test would report it as Not_a_number.
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, *value);
  if (ec == std::errc::result_out_of_range) return Number_text::Out_of_range;
  if (ec != std::errc() || ptr != end) return Number_text::Not_a_number;
  return Number_text::Ok;
}

template <typename T, typename Parse>
Number_text parse_floating(std::string_view text, T* value, Parse parse) {
  // strtod would skip leading blanks; a field text with them is not a number.
  if (text.empty() || std::isspace(static_cast<unsigned char>(text[0])) != 0) {
    return Number_text::Not_a_number;
  }
  char* end = nullptr;
  // strtod never clears errno, so an older ERANGE would count against this text. ERANGE alone is
  // not a failure: as a double, "1e400" becomes infinity and is Out_of_range, while "1e-400"
  // becomes nearly zero and stays Ok.
  errno = 0;
  const T parsed = parse(text.data(), &end, c_numeric_locale());
  const bool range_error = errno == ERANGE;
  if (end != text.data() + text.size()) return Number_text::Not_a_number;
  if (range_error && std::isinf(parsed)) return Number_text::Out_of_range;
  *value = parsed;
  return Number_text::Ok;
}

}  // namespace

std::string field_error_text(const char* getter, std::uint32_t index, std::string_view problem) {
  // The precision bounds the read, since a string_view need not end in a NUL.
  return str_format("%s(%u): %.*s", getter, index, static_cast<int>(problem.size()),
                    problem.data());
}

std::string field_type_error_text(const char* getter, std::uint32_t index, Type type) {
  return field_error_text(getter, index, "field type is " + to_string(type));
}

bool is_string_kind(Type type) {
  switch (type) {
    case Type::String:
    case Type::Bytes:
    case Type::Geometry:
    case Type::Json:
    case Type::Date:
    case Type::Time:
    case Type::DateTime:
    case Type::Enum:
    case Type::Set:
    case Type::Vector:
      return true;
    default:
      return false;
  }
}

// A Decimal qualifies by its text: "12" does, "12.0" does not, although its value is whole.
bool is_integer_kind(Type type, std::string_view text) {
  return type == Type::Integer || type == Type::UInteger ||
         (type == Type::Decimal && text.find('.') == std::string_view::npos);
}

bool is_floating_kind(Type type) {
  return type == Type::Float || type == Type::Double || type == Type::Decimal;
}

Number_text parse_number(std::string_view text, std::int64_t* value) {
  return parse_integer(text, value);
}

Number_text parse_number(std::string_view text, std::uint64_t* value) {
  return parse_integer(text, value);
}

Number_text parse_number(std::string_view text, float* value) {
  return parse_floating(text, value, strtof_l);
}

Number_text parse_number(std::string_view text, double* value) {
  return parse_floating(text, value, strtod_l);
}

}  // namespace shcore::polyglot::database
