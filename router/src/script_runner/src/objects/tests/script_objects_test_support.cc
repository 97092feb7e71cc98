/*
 * Builds the chain that the tests drive, from a script Session through a recorder to a database
 * session on an in-memory connection, and turns the resulting values into text for comparison.
 * Statements go in through the Session's call by method name, so argument handling is exercised as
 * well. What comes back is either cast to its native class or shown as a kind and its contents,
 * which lets a test tell Integer 5 from String 5.
 */
#include "objects/tests/script_objects_test_support.h"

#include <gtest/gtest.h>

#include <charconv>
#include <iterator>

#include "objects/polyglot_date.h"

namespace objects_test {

using shcore::Value;
using shcore::Value_type;

// Members are initialized in the order of their declaration, so the connection is open before the
// recorder's session takes its raw pointer, and the recorder exists before the script Session is
// built on it.
Script_database::Script_database()
    : m_recorder(std::make_shared<Recording_session>(
          std::make_shared<shcore::polyglot::database::Session>(m_connection.get()))),
      m_script_session(std::make_shared<shcore::polyglot::Session>(m_recorder)) {}

void Script_database::answer(const std::string& sql, const std::shared_ptr<QUARN_RES>& result) {
  // A failed ASSERT leaves only this method; the test that called it goes on.
  ASSERT_EQ(quarn_canned_answer(m_connection.get(), sql.data(), sql.size(), result.get()), 0)
      << database_test::error_of(m_connection.get());
}

Value Script_database::run_sql(const std::string& sql) {
  return m_script_session->call("runSql", {Value(sql)});
}

Value Script_database::run_sql(const std::string& sql, const Value& values) {
  return m_script_session->call("runSql", {Value(sql), values});
}

std::shared_ptr<shcore::polyglot::PolyResult> Script_database::result(const std::string& sql) {
  auto result = object_of<shcore::polyglot::PolyResult>(run_sql(sql));
  // A failed EXPECT does not stop the test, so callers can still receive null.
  EXPECT_NE(result, nullptr) << sql;
  return result;
}

Value array(std::initializer_list<Value> items) {
  return Value(std::make_shared<Value::Array_type>(items));
}

std::string shown(const Value& value) {
  switch (value.get_type()) {
    case Value_type::Undefined:
      return "Undefined";
    case Value_type::Null:
      return "Null";
    case Value_type::Bool:
      return value.as_bool() ? "Bool true" : "Bool false";
    case Value_type::String:
      return "String " + value.get_string();
    case Value_type::Binary: {
      static constexpr char k_hex[] = "0123456789abcdef";
      std::string text = "Binary ";
      for (const char c : value.get_string()) {
        // The cast matters where char is signed: byte ff would be negative and index outside the
        // table, while as unsigned it gives 15 and 15, shown as "ff".
        text.push_back(k_hex[static_cast<unsigned char>(c) >> 4]);
        text.push_back(k_hex[static_cast<unsigned char>(c) & 0xf]);
      }
      return text;
    }
    case Value_type::Integer:
      return "Integer " + std::to_string(value.as_int());
    case Value_type::UInteger:
      return "UInteger " + std::to_string(value.as_uint());
    case Value_type::Float: {
      char digits[32];
      // Without a precision, to_chars writes the shortest text that reads back as the same double,
      // which fits in 32 characters. It adds no terminating null, so the string is built up to the
      // returned end.
      const auto end = std::to_chars(std::begin(digits), std::end(digits), value.as_double()).ptr;
      return "Float " + std::string(digits, end);
    }
    case Value_type::NativeObject:
      // Dates are tried before the general object case, which would show only the class name.
      if (const auto date = object_of<shcore::polyglot::Date>(value)) {
        std::string text = "Date ";
        date->append_descr(text, 0, 0);
        if (date->has_date() && date->has_time()) return text + " (date, time)";
        return text + (date->has_date() ? " (date)" : " (time)");
      }
      return "Object " + value.as_object_bridge()->class_name();
    // Kinds without a case above, such as Array and Map, show only their number.
    default:
      return "kind " + std::to_string(static_cast<int>(value.get_type()));
  }
}

std::vector<std::string> shown_fields(const shcore::polyglot::Row& row) {
  std::vector<std::string> fields;
  for (std::size_t i = 0; i < row.length(); ++i) fields.push_back(shown(row.get_member(i)));
  return fields;
}

}  // namespace objects_test
