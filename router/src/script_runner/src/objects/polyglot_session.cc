/*
 * Turns a script's runSql call into a statement for the database session and wraps the answer in a
 * PolyResult. call passes the arguments to run_sql, which checks their count, lets
 * substitute_placeholders write the values into the text and only then looks at the connection. A
 * value that does not fit is therefore reported before "Not connected", and nothing is sent.
 * During a substitution the sqlstring builder holds the position: each value fills the next open
 * mark, so values go in strictly in order.
 */
#include "objects/polyglot_session.h"

#include <cstdint>
#include <exception>
#include <stdexcept>
#include <utility>

#include "quarnclient/sqlstring.h"

namespace shcore::polyglot {

namespace {

const std::vector<std::string> k_methods = {"runSql"};

// The integer and boolean form: the decimal digits fill a '?' only.
void append_number(quarnrouter::sqlstring& statement, std::int64_t value) {
  if (statement.next_escape() != '?') {
    throw std::invalid_argument("Error formatting SQL query: invalid escape for numeric argument");
  }
  statement.append(std::to_string(value));
  // Copies the text behind the filled mark up to the next escape, where the next value goes:
  // "SELECT ? + ?" with 40 becomes "SELECT 40 + " at this point.
  statement.append(statement.consume_until_next_escape());
}

void append_placeholder_value(quarnrouter::sqlstring& statement, const shcore::Value& value,
                              std::size_t index) {
  switch (value.get_type()) {
    case shcore::Value_type::Null:
      statement << nullptr;
      return;
    case shcore::Value_type::Bool:
      append_number(statement, value.as_bool() ? 1 : 0);
      return;
    case shcore::Value_type::String:
    case shcore::Value_type::Binary:
      statement << value.get_string();
      return;
    case shcore::Value_type::Integer:
      append_number(statement, value.as_int());
      return;
    case shcore::Value_type::Float:
      statement << value.as_double();
      return;
    // Undefined, unsigned integers, arrays, maps and objects such as Date end here.
    default:
      throw std::invalid_argument("Invalid type for placeholder value at index #" +
                                  std::to_string(index));
  }
}

std::string substitute_placeholders(const std::string& sql,
                                    const shcore::Value::Array_type& values) {
  quarnrouter::sqlstring statement(sql, 0);
  for (std::size_t i = 0; i < values.size(); ++i) {
    try {
      append_placeholder_value(statement, values[i], i);
    } catch (const std::exception& e) {
      throw std::invalid_argument(std::string(e.what()) +
                                  " while substituting placeholder value at index #" +
                                  std::to_string(i));
    }
  }
  // str() fails while a '?' is still open, so this is where too few values are noticed, as with
  // "SELECT ?, ?" and one value.
  try {
    return statement.str();
  } catch (const std::exception&) {
    throw std::invalid_argument("Insufficient number of values for placeholders in query");
  }
}

}  // namespace

Session::Session(std::shared_ptr<script_runner::db::ISession> session)
    : m_session(std::move(session)) {}

const std::vector<std::string>* Session::methods() const { return &k_methods; }

shcore::Value Session::call(const std::string& name, const std::vector<shcore::Value>& args) {
  if (name != "runSql") return {};
  return shcore::Value(shcore::Value::Object_bridge_ref(run_sql(args)));
}

std::shared_ptr<PolyResult> Session::run_sql(const std::vector<shcore::Value>& args) {
  if (args.empty() || args.size() > 2) {
    throw std::invalid_argument("runSql(...) takes 1 to 2 arguments");
  }
  std::string statement = args[0].as_string();
  if (args.size() == 2) {
    // Null gives no array, so the text goes out as written. An empty array is still substituted
    // and fails if the text has a '?'.
    if (const auto values = args[1].as_array()) {
      statement = substitute_placeholders(statement, *values);
    }
  }
  if (m_session == nullptr) throw std::runtime_error("Not connected");
  return std::make_shared<PolyResult>(m_session->run_sql(statement));
}

void Session::reset() {
  if (m_session != nullptr) m_session->reset();
}

}  // namespace shcore::polyglot
