// The error triple of a connection: message, code and SQL state.
#ifndef ROUTER_QUARNCLIENT_SRC_ERROR_STATE_H_
#define ROUTER_QUARNCLIENT_SRC_ERROR_STATE_H_

#include <string>
#include <string_view>

#include "platform/sqlite_database.h"

namespace quarnrouter::client {

inline constexpr const char* kStateNone = "00000";
inline constexpr const char* kStateGeneral = "HY000";
inline constexpr const char* kStateSyntax = "42000";
inline constexpr const char* kStateConstraint = "23000";
inline constexpr const char* kStateReadOnly = "25006";
inline constexpr const char* kStateNoConnection = "08003";

// The SQL state that a database failure of this kind reports.
[[nodiscard]] const char* sql_state_for(platform::ErrorKind kind);

class ErrorState {
 public:
  void clear();
  void set(unsigned int code, std::string_view sql_state, std::string message);
  void set(const platform::DbError& error);

  [[nodiscard]] const char* message() const { return message_.c_str(); }
  [[nodiscard]] unsigned int code() const { return code_; }
  [[nodiscard]] const char* sql_state() const { return sql_state_.c_str(); }

 private:
  std::string message_;
  unsigned int code_ = 0;
  std::string sql_state_ = kStateNone;
};

}  // namespace quarnrouter::client

#endif  // ROUTER_QUARNCLIENT_SRC_ERROR_STATE_H_
