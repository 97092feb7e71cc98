#include "router/src/rest_service/service_session.h"

#include <stdexcept>

#include "database/session.h"
#include "quarnclient/quarn.h"

namespace rest_service {

ServiceSession::ServiceSession(const std::string& database, bool read_only)
    : connection_(quarn_init()) {
  if (connection_ == nullptr) throw std::runtime_error("Out of memory opening " + database);
  if (quarn_open(connection_, database.c_str(), read_only ? QUARN_OPEN_READ_ONLY : 0) != 0) {
    const std::string message = quarn_error(connection_);
    quarn_close(connection_);
    connection_ = nullptr;
    throw std::runtime_error("Cannot open " + database + ": " + message);
  }
  session_ = std::make_shared<shcore::polyglot::database::Session>(connection_);
}

ServiceSession::~ServiceSession() {
  // The results a script still holds see only weak references to the session: with it
  // gone they report their end instead of reading a closed connection.
  session_.reset();
  quarn_close(connection_);
}

std::shared_ptr<script_runner::db::IResult> ServiceSession::run_sql(const std::string& sql) {
  if (!session_) throw std::runtime_error("Not connected");
  return session_->run_sql(sql);
}

void ServiceSession::reset() {
  if (!session_) return;
  session_->reset();
  session_.reset();
  quarn_close(connection_);
  connection_ = nullptr;
}

}  // namespace rest_service
