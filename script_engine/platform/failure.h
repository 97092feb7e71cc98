// Failures raised by the platform and by the library on top of it. Each export catches them at
// its C boundary and records them in the calling thread's error state; none crosses that line.
#ifndef SCRIPT_ENGINE_PLATFORM_FAILURE_H_
#define SCRIPT_ENGINE_PLATFORM_FAILURE_H_

#include <exception>
#include <optional>
#include <string>
#include <string_view>

namespace scriptrunner::platform {

// What went wrong, in the categories that the last-error record names in its trace.
enum class FailureKind {
  kApi,
  kNullPointer,
  kClassCast,
  kIllegalArgument,
  kIllegalState,
  kIndexRange,
  kUnsupported,
  kIo,
  kOutOfMemory,
};

// A failure of a call: a kind and an optional message ("null" in the record when absent).
// Always reported as poly_generic_failure.
class Failure : public std::exception {
 public:
  Failure(FailureKind kind, std::optional<std::string> message)
      : kind_(kind), message_(std::move(message)) {}

  [[nodiscard]] FailureKind kind() const { return kind_; }
  [[nodiscard]] const std::optional<std::string>& message() const { return message_; }
  [[nodiscard]] const char* what() const noexcept override {
    return message_ ? message_->c_str() : "null";
  }

 private:
  FailureKind kind_;
  std::optional<std::string> message_;
};

[[nodiscard]] std::string_view failure_kind_name(FailureKind kind);

// Raises `kind` with `message`.
[[noreturn]] void fail(FailureKind kind, std::string message);

}  // namespace scriptrunner::platform

#endif  // SCRIPT_ENGINE_PLATFORM_FAILURE_H_
