// Session: the script object that getSession gives, over a database session shared with
// the executor's caller. Its one method, runSql, runs a statement, with optional values
// for its '?' placeholders, and gives a Result object.
//
// Placeholder values are written into the statement as SQL literals by the database
// client's placeholder builder, which quotes strings and refuses numbers it cannot write;
// a value never changes the statement's structure.
//
// Used on the thread of the script that opened it.

#ifndef ROUTER_SRC_SCRIPT_RUNNER_SRC_OBJECTS_POLYGLOT_SESSION_H_
#define ROUTER_SRC_SCRIPT_RUNNER_SRC_OBJECTS_POLYGLOT_SESSION_H_

#include <memory>
#include <string>
#include <vector>

#include "native_wrappers/polyglot_object_bridge.h"
#include "objects/polyglot_result.h"
#include "script_runner_db_interface.h"
#include "script_runner_value.h"

namespace shcore::polyglot {

class Session : public Object_bridge {
 public:
  explicit Session(std::shared_ptr<script_runner::db::ISession> session);

  [[nodiscard]] std::string class_name() const override { return "Session"; }

  // "runSql".
  [[nodiscard]] const std::vector<std::string>* methods() const override;

  // "runSql" gives the Result object of run_sql; other names give undefined.
  shcore::Value call(const std::string& name, const std::vector<shcore::Value>& args) override;

  // args: the statement text and, optionally, an Array (or Null) of placeholder values:
  // Null, Bool, Integer, Float, String and Binary. Throws std::invalid_argument for a wrong
  // number of arguments and for placeholder values that do not fit the statement,
  // shcore::Type_error for arguments of the wrong kind, and the session's errors.
  std::shared_ptr<PolyResult> run_sql(const std::vector<shcore::Value>& args);

  // Discards whatever the connection still has to deliver.
  void reset();

 private:
  std::shared_ptr<script_runner::db::ISession> m_session;
};

}  // namespace shcore::polyglot

#endif  // ROUTER_SRC_SCRIPT_RUNNER_SRC_OBJECTS_POLYGLOT_SESSION_H_
