// Rules that both row classes apply to their fields: which value types each getter takes,
// the texts of their errors, and how a number sent as text is read. Internal to the
// database layer.

#ifndef ROUTER_SRC_SCRIPT_RUNNER_SRC_DATABASE_ROW_FIELD_RULES_H_
#define ROUTER_SRC_SCRIPT_RUNNER_SRC_DATABASE_ROW_FIELD_RULES_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "script_runner_db_interface.h"

namespace shcore::polyglot::database {

inline constexpr const char* k_index_out_of_bounds = "index out of bounds";
inline constexpr const char* k_field_is_null = "field is NULL";
inline constexpr const char* k_not_a_number = "field value is not a number";
inline constexpr const char* k_exceeds_range = "field value exceeds allowed range";
inline constexpr const char* k_out_of_range = "field value out of the allowed range";
inline constexpr const char* k_float_out_of_range = "float value out of the allowed range";
inline constexpr const char* k_double_out_of_range = "double value out of the allowed range";

// "<getter>(<index>): <problem>".
[[nodiscard]] std::string field_error_text(const char* getter, std::uint32_t index,
                                           std::string_view problem);

// "<getter>(<index>): field type is <type name>".
[[nodiscard]] std::string field_type_error_text(const char* getter, std::uint32_t index,
                                                script_runner::db::Type type);

// The types that get_string, get_wstring and get_string_data take.
[[nodiscard]] bool is_string_kind(script_runner::db::Type type);
// The types that get_int and get_uint take; a Decimal only when its text has no '.'.
[[nodiscard]] bool is_integer_kind(script_runner::db::Type type, std::string_view text);
// The types that get_float and get_double take.
[[nodiscard]] bool is_floating_kind(script_runner::db::Type type);

enum class Number_text { Ok, Not_a_number, Out_of_range };

// Each reads the whole text as a decimal number: no blanks, no text after the number. The
// integer forms take an optional '-' (the unsigned one none); Out_of_range means the value
// does not fit. The floating forms also take exponents; Out_of_range means the value is
// too large for the type (a value too small for it reads as the nearest one), and the text
// must be followed by a NUL.
[[nodiscard]] Number_text parse_number(std::string_view text, std::int64_t* value);
[[nodiscard]] Number_text parse_number(std::string_view text, std::uint64_t* value);
[[nodiscard]] Number_text parse_number(std::string_view text, float* value);
[[nodiscard]] Number_text parse_number(std::string_view text, double* value);

// The number a field's text holds. Throws error(problem), an exception object made for the
// getter, with k_not_a_number, or with `range_problem` when the value does not fit.
template <typename T, typename Make_error>
[[nodiscard]] T text_to_number(std::string_view text, std::string_view range_problem,
                               const Make_error& error) {
  T value{};
  switch (parse_number(text, &value)) {
    case Number_text::Ok:
      return value;
    case Number_text::Out_of_range:
      throw error(range_problem);
    case Number_text::Not_a_number:
      break;
  }
  throw error(k_not_a_number);
}

}  // namespace shcore::polyglot::database

#endif  // ROUTER_SRC_SCRIPT_RUNNER_SRC_DATABASE_ROW_FIELD_RULES_H_
