#include "script_engine/platform/script_exception.h"

namespace scriptrunner::platform {

std::string frame_text(const StackFrame& frame) {
  return "<js> " + frame.function + "(" + frame.source + ":" + std::to_string(frame.line) + ":" +
         std::to_string(frame.column) + ")";
}

std::string ScriptException::stack_trace_text() const {
  std::string text;
  for (const auto& frame : frames) text += "\tat " + frame_text(frame) + "\n";
  return text;
}

}  // namespace scriptrunner::platform
