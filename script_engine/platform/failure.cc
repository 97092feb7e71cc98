/*
 * Maps failure kinds to fixed words and throws Failure with a message that is always present.
 */
#include "script_engine/platform/failure.h"

namespace scriptrunner::platform {

std::string_view failure_kind_name(FailureKind kind) {
  switch (kind) {
    case FailureKind::kApi:
      return "API error";
    case FailureKind::kNullPointer:
      return "null pointer";
    case FailureKind::kClassCast:
      return "class cast";
    case FailureKind::kIllegalArgument:
      return "illegal argument";
    case FailureKind::kIllegalState:
      return "illegal state";
    case FailureKind::kIndexRange:
      return "index out of range";
    case FailureKind::kUnsupported:
      return "unsupported operation";
    case FailureKind::kIo:
      return "I/O error";
    case FailureKind::kOutOfMemory:
      return "out of memory";
  }
  // Reached only by a value outside the enumerators; with no default case above, compilers can
  // warn about a kind that was left out.
  return "failure";
}

void fail(FailureKind kind, std::string message) { throw Failure(kind, std::move(message)); }

}  // namespace scriptrunner::platform
