/*
 * Builds the session's exception from a failed call's message, code and SQL state.
 */
#include "quarnclient/quarn_session.h"

namespace quarnrouter {

QuarnSession::Error::Error(const std::string& message, unsigned int code,
                           const std::string& sql_state)
    : std::runtime_error(message), code_(code), sql_state_(sql_state) {}

// Takes C strings that may be null, which std::string can't be built from.
QuarnSession::Error::Error(const char* message, unsigned int code, const char* sql_state)
    : std::runtime_error(message ? message : ""),
      code_(code),
      sql_state_(sql_state ? sql_state : "HY000") {}

}  // namespace quarnrouter
