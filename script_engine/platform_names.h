// The platform's failure and object types, used unqualified throughout the library, and the
// library's argument check.
#ifndef SCRIPT_ENGINE_PLATFORM_NAMES_H_
#define SCRIPT_ENGINE_PLATFORM_NAMES_H_

#include <string>
#include <string_view>

#include "script_engine/platform/failure.h"
#include "script_engine/platform/handle_object.h"
#include "script_engine/platform/isolate_thread.h"

namespace scriptrunner {

using platform::fail;
using platform::Failure;
using platform::FailureKind;
using platform::HandleObject;
using platform::IsolateThread;
using platform::object_as;
using platform::ObjectRef;

// nullCheck: a null pointer or handle argument fails with "<name> must be not be null".
[[noreturn]] inline void throw_null_argument(std::string_view name) {
  std::string message(name);
  message += " must be not be null";
  throw Failure(FailureKind::kNullPointer, std::move(message));
}

inline void null_check(const void* pointer, std::string_view name) {
  if (pointer == nullptr) throw_null_argument(name);
}

}  // namespace scriptrunner

#endif  // SCRIPT_ENGINE_PLATFORM_NAMES_H_
