// ServiceSession: the database session that getSession gives a script, over a connection
// of its own to the service's SQLite file. reset(), which the executor calls when the
// call's statement has ended, also closes the connection: a script that keeps the session
// past its call then gets "Not connected", and no connection outlives its call.
//
// Used by one thread at a time (the run thread of the script that opened it).

#ifndef ROUTER_SRC_REST_SERVICE_SERVICE_SESSION_H_
#define ROUTER_SRC_REST_SERVICE_SERVICE_SESSION_H_

#include <memory>
#include <string>

#include "script_runner_db_interface.h"

struct QUARN;

namespace shcore::polyglot::database {
class Session;
}  // namespace shcore::polyglot::database

namespace rest_service {

class ServiceSession : public script_runner::db::ISession {
 public:
  // Opens the file (read-only: every write fails). Throws std::runtime_error with the
  // client's message when it cannot.
  ServiceSession(const std::string& database, bool read_only);
  ~ServiceSession() override;
  ServiceSession(const ServiceSession&) = delete;
  ServiceSession& operator=(const ServiceSession&) = delete;

  // Throws std::runtime_error "Not connected" once reset.
  std::shared_ptr<script_runner::db::IResult> run_sql(const std::string& sql) override;
  // Discards what the connection still holds and closes it.
  void reset() override;

 private:
  QUARN* connection_ = nullptr;
  std::shared_ptr<shcore::polyglot::database::Session> session_;
};

}  // namespace rest_service

#endif  // ROUTER_SRC_REST_SERVICE_SERVICE_SESSION_H_
