// A script exception that ended a call: the export returns poly_pending_exception and the
// exception object stays fetchable through poly_get_last_exception.
#ifndef SCRIPT_ENGINE_PLATFORM_SCRIPT_FAILURE_H_
#define SCRIPT_ENGINE_PLATFORM_SCRIPT_FAILURE_H_

#include <exception>
#include <string>

#include "script_engine/platform/handle_object.h"

namespace scriptrunner::platform {

class ScriptFailure : public std::exception {
 public:
  // `exception` is the object that poly_get_last_exception hands out; `message` and
  // `stack_trace` are what the last-error record shows.
  ScriptFailure(ObjectRef exception, std::string message, std::string stack_trace)
      : exception_(std::move(exception)),
        message_(std::move(message)),
        stack_trace_(std::move(stack_trace)) {}

  [[nodiscard]] const ObjectRef& exception() const { return exception_; }
  [[nodiscard]] const std::string& message() const { return message_; }
  [[nodiscard]] const std::string& stack_trace() const { return stack_trace_; }
  [[nodiscard]] const char* what() const noexcept override { return message_.c_str(); }

 private:
  ObjectRef exception_;
  std::string message_;
  std::string stack_trace_;
};

}  // namespace scriptrunner::platform

#endif  // SCRIPT_ENGINE_PLATFORM_SCRIPT_FAILURE_H_
