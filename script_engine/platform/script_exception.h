// A script error that reached native code: what the exception functions read of it, captured
// when it was caught (a terminated script has no exception value left to ask later).
#ifndef SCRIPT_ENGINE_PLATFORM_SCRIPT_EXCEPTION_H_
#define SCRIPT_ENGINE_PLATFORM_SCRIPT_EXCEPTION_H_

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "script_engine/platform/handle_object.h"
#include "script_engine/platform/script_value.h"

namespace scriptrunner::platform {

struct StackFrame {
  std::string function;  // empty for top-level code
  std::string source;
  int line = 0;
  int column = 0;
};

// Where the error was raised, as the engine reports it.
struct SourceLocation {
  std::string source;
  int line = 0;
  int column = 0;
  std::string source_line;
};

// Why a script stopped without an exception of its own.
enum class Termination {
  kNone,
  kInterrupted,
  kCancelled,
  kResourceExhausted,
  kHostException,  // native code running inside the script raised an error
};

class ScriptException : public HandleObject {
 public:
  static constexpr std::string_view kKindName = "exception";

  [[nodiscard]] std::string_view kind_name() const override { return kKindName; }

  std::optional<std::string> message;
  std::vector<StackFrame> frames;  // innermost first
  std::optional<SourceLocation> location;
  bool syntax_error = false;
  // Raised on the host side (by native code) rather than by the script.
  bool host = false;
  Termination termination = Termination::kNone;
  // The value the script threw; null for a terminated script and a host exception.
  std::shared_ptr<ScriptValue> guest_object;

  // The frames as the error record prints them, one "\tat <frame>" line each.
  [[nodiscard]] std::string stack_trace_text() const;
  // The frames in their text form, each followed by a line feed. Every frame is a script
  // frame: the engine reports no frames of native code.
  [[nodiscard]] std::string frames_text() const;
};

// One frame in the engine's text form: "<js> name(source:line:column)", or
// "<js> name(Unknown)" for a frame without a source location.
[[nodiscard]] std::string frame_text(const StackFrame& frame);

}  // namespace scriptrunner::platform

#endif  // SCRIPT_ENGINE_PLATFORM_SCRIPT_EXCEPTION_H_
