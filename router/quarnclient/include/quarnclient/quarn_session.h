// The error that database sessions and results throw for statement and fetch failures.
#ifndef ROUTER_QUARNCLIENT_INCLUDE_QUARNCLIENT_QUARN_SESSION_H_
#define ROUTER_QUARNCLIENT_INCLUDE_QUARNCLIENT_QUARN_SESSION_H_

#include <stdexcept>
#include <string>

#include "quarnclient/export.h"

namespace quarnrouter {

// Scope of the session-level types of the client; only the error type lives here.
class QUARN_CLIENT_EXPORT QuarnSession {
 public:
  // A failed statement or fetch: the client's message (what()), its code (never 0 for a real
  // failure) and the five-character SQL state.
  class QUARN_CLIENT_EXPORT Error : public std::runtime_error {
   public:
    Error(const std::string& message, unsigned int code, const std::string& sql_state);
    Error(const char* message, unsigned int code, const char* sql_state);

    [[nodiscard]] unsigned int code() const noexcept { return code_; }
    [[nodiscard]] const std::string& sql_state() const noexcept { return sql_state_; }
    [[nodiscard]] std::string message() const { return what(); }

   private:
    unsigned int code_;
    std::string sql_state_;
  };

  QuarnSession() = delete;
};

}  // namespace quarnrouter

#endif  // ROUTER_QUARNCLIENT_INCLUDE_QUARNCLIENT_QUARN_SESSION_H_
