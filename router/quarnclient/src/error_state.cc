/*
 * Keeps message, code and SQL state together so that they change as one, and maps kinds of
 * database failure to SQL states.
 */
#include "src/error_state.h"

#include <utility>

namespace quarnrouter::client {

const char* sql_state_for(platform::ErrorKind kind) {
  switch (kind) {
    case platform::ErrorKind::kSyntax:
      return kStateSyntax;
    case platform::ErrorKind::kConstraint:
      return kStateConstraint;
    case platform::ErrorKind::kReadOnly:
      return kStateReadOnly;
    case platform::ErrorKind::kOther:
      break;
  }
  return kStateGeneral;
}

void ErrorState::clear() {
  // Code 0 with kStateNone is the state of no error, the same as in a new object.
  message_.clear();
  code_ = 0;
  sql_state_ = kStateNone;
}

void ErrorState::set(unsigned int code, std::string_view sql_state, std::string message) {
  message_ = std::move(message);
  code_ = code;
  sql_state_.assign(sql_state);
}

void ErrorState::set(const platform::DbError& error) {
  set(error.code, sql_state_for(error.kind), error.message);
}

}  // namespace quarnrouter::client
