/*
 * Turns captured stack frames into text, with frame_text giving the form that both listings share.
 */
#include "script_engine/platform/script_exception.h"

namespace scriptrunner::platform {

std::string frame_text(const StackFrame& frame) {
  if (frame.source.empty() && frame.line <= 0) return "<js> " + frame.function + "(Unknown)";
  return "<js> " + frame.function + "(" + frame.source + ":" + std::to_string(frame.line) + ":" +
         std::to_string(frame.column) + ")";
}

std::string ScriptException::frames_text() const {
  std::string text;
  for (const auto& frame : frames) text += frame_text(frame) + "\n";
  return text;
}

std::string ScriptException::stack_trace_text() const {
  std::string text;
  for (const auto& frame : frames) text += "\tat " + frame_text(frame) + "\n";
  return text;
}

}  // namespace scriptrunner::platform
