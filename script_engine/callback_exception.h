// The pending callback exception of a thread: what a poly_throw_* function recorded, raised
// into the script when the running native callback returns.
#ifndef SCRIPT_ENGINE_CALLBACK_EXCEPTION_H_
#define SCRIPT_ENGINE_CALLBACK_EXCEPTION_H_

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "script_engine/platform/host_exception.h"
#include "script_engine/platform/script_value.h"

namespace scriptrunner {

struct CallbackException {
  enum class Kind {
    kMessage,  // poly_throw_exception
    kCustom,   // poly_throw_custom_exception: a typed exception with the same message
    kObject,   // poly_throw_exception_object: a script value thrown as the script's own
  };

  Kind kind = Kind::kMessage;
  std::string message;
  platform::HostErrorKind typed = platform::HostErrorKind::kRuntime;
  std::shared_ptr<platform::ScriptValue> object;
};

// The typed kind that a custom exception's identifier selects (exact, case-sensitive).
[[nodiscard]] platform::HostErrorKind custom_exception_kind(std::string_view identifier);

// handleCallbackException: returns when nothing is pending, otherwise raises the exception
// (HostException, or ThrownValue for a script value).
void raise_callback_exception(const std::optional<CallbackException>& pending);

}  // namespace scriptrunner

#endif  // SCRIPT_ENGINE_CALLBACK_EXCEPTION_H_
