// Errors that native code raises into the script that called it.
#ifndef SCRIPT_ENGINE_PLATFORM_HOST_EXCEPTION_H_
#define SCRIPT_ENGINE_PLATFORM_HOST_EXCEPTION_H_

#include <exception>
#include <memory>
#include <string>

namespace scriptrunner::platform {

class ScriptValue;

// The kinds of typed host errors that native code can name.
enum class HostErrorKind {
  kRuntime,  // no particular kind
  kIllegalArgument,
  kNoSuchFile,
  kIo,
  kSecurity,
  kFileAlreadyExists,
  kDirectoryNotEmpty,
  kNotDirectory,
  kUnsupported,
};

// Input/output errors: a file system may report them in its own terms.
[[nodiscard]] constexpr bool is_io_error(HostErrorKind kind) {
  return kind == HostErrorKind::kIo || kind == HostErrorKind::kNoSuchFile ||
         kind == HostErrorKind::kFileAlreadyExists || kind == HostErrorKind::kDirectoryNotEmpty ||
         kind == HostErrorKind::kNotDirectory;
}

// An error raised on the host side and carried through the script: the script sees an Error
// with `message`, and an exception that leaves the script is a host exception.
class HostException : public std::exception {
 public:
  explicit HostException(std::string message, HostErrorKind kind = HostErrorKind::kRuntime,
                         bool typed = false)
      : message_(std::move(message)), kind_(kind), typed_(typed) {}

  [[nodiscard]] const std::string& message() const { return message_; }
  [[nodiscard]] HostErrorKind kind() const { return kind_; }
  // Whether native code named the kind (rather than raising a plain message).
  [[nodiscard]] bool typed() const { return typed_; }
  [[nodiscard]] const char* what() const noexcept override { return message_.c_str(); }

 private:
  std::string message_;
  HostErrorKind kind_;
  bool typed_;
};

// A script value thrown as the script's own exception, so that its catch receives that very
// value. Only exception objects can be thrown so.
class ThrownValue : public std::exception {
 public:
  explicit ThrownValue(std::shared_ptr<ScriptValue> value) : value_(std::move(value)) {}

  [[nodiscard]] const std::shared_ptr<ScriptValue>& value() const { return value_; }
  [[nodiscard]] const char* what() const noexcept override { return "thrown value"; }

 private:
  std::shared_ptr<ScriptValue> value_;
};

}  // namespace scriptrunner::platform

#endif  // SCRIPT_ENGINE_PLATFORM_HOST_EXCEPTION_H_
