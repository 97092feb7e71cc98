// Helpers for the tests of the script database objects: a script Session over a database
// session on a new in-memory database, whose statements are recorded on the way, and ways
// to look into the values that the objects give.
#ifndef ROUTER_SRC_SCRIPT_RUNNER_SRC_OBJECTS_TESTS_SCRIPT_OBJECTS_TEST_SUPPORT_H_
#define ROUTER_SRC_SCRIPT_RUNNER_SRC_OBJECTS_TESTS_SCRIPT_OBJECTS_TEST_SUPPORT_H_

#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "database/session.h"
#include "database/tests/database_test_support.h"
#include "objects/polyglot_result.h"
#include "objects/polyglot_row.h"
#include "objects/polyglot_session.h"
#include "script_runner_db_interface.h"
#include "script_runner_value.h"

namespace objects_test {

// Passes statements on to a database session and keeps their texts.
class Recording_session : public script_runner::db::ISession {
 public:
  explicit Recording_session(std::shared_ptr<script_runner::db::ISession> target)
      : m_target(std::move(target)) {}

  std::shared_ptr<script_runner::db::IResult> run_sql(const std::string& sql) override {
    statements.push_back(sql);
    return m_target->run_sql(sql);
  }
  void reset() override {
    ++resets;
    m_target->reset();
  }

  std::vector<std::string> statements;
  int resets = 0;

 private:
  std::shared_ptr<script_runner::db::ISession> m_target;
};

// A script Session over a new in-memory database.
class Script_database {
 public:
  Script_database();

  // Runs SQL directly on the connection; a failure fails the test.
  void execute(std::string_view sql) { database_test::run(m_connection.get(), sql); }

  // From now on the statement `sql` answers with `result` without running.
  void answer(const std::string& sql, const std::shared_ptr<QUARN_RES>& result);

  // Session.call("runSql", ...) with the statement and, when given, the second argument.
  shcore::Value run_sql(const std::string& sql);
  shcore::Value run_sql(const std::string& sql, const shcore::Value& values);

  // The Result object of a statement.
  std::shared_ptr<shcore::polyglot::PolyResult> result(const std::string& sql);

  shcore::polyglot::Session& session() { return *m_script_session; }
  const std::shared_ptr<shcore::polyglot::Session>& shared_session() const {
    return m_script_session;
  }
  const std::vector<std::string>& statements() const { return m_recorder->statements; }
  int resets() const { return m_recorder->resets; }

 private:
  database_test::Connection m_connection = database_test::open_memory();
  std::shared_ptr<Recording_session> m_recorder;
  std::shared_ptr<shcore::polyglot::Session> m_script_session;
};

// An Array value.
shcore::Value array(std::initializer_list<shcore::Value> items);

// The native object of a value, as the given class; null when it is another one.
template <typename T>
std::shared_ptr<T> object_of(const shcore::Value& value) {
  if (value.get_type() != shcore::Value_type::NativeObject) return nullptr;
  return std::dynamic_pointer_cast<T>(value.as_object_bridge());
}

// A value's kind and contents: "Integer 5", "String 10.50", "Binary ff00", "Float 0.1" (the
// shortest text of the double), "Date 10:20:00 (time)", "Null", "Undefined".
std::string shown(const shcore::Value& value);

// shown() of every value of a row, by position.
std::vector<std::string> shown_fields(const shcore::polyglot::Row& row);

}  // namespace objects_test

#endif  // ROUTER_SRC_SCRIPT_RUNNER_SRC_OBJECTS_TESTS_SCRIPT_OBJECTS_TEST_SUPPORT_H_
