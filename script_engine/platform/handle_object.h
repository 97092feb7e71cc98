// The base of every object that a handle can name: engines, builders, contexts, sources,
// languages, values, exceptions and callback information. Slots of handle tables and of the
// isolate's object handle table share ownership of it.
#ifndef SCRIPT_ENGINE_PLATFORM_HANDLE_OBJECT_H_
#define SCRIPT_ENGINE_PLATFORM_HANDLE_OBJECT_H_

#include <memory>
#include <string>
#include <string_view>

#include "script_engine/platform/failure.h"

namespace scriptrunner::platform {

class HandleObject {
 public:
  HandleObject() = default;
  HandleObject(const HandleObject&) = delete;
  HandleObject& operator=(const HandleObject&) = delete;
  virtual ~HandleObject() = default;

  // The kind, as class-cast failures name it ("context", "value", ...).
  [[nodiscard]] virtual std::string_view kind_name() const = 0;
};

using ObjectRef = std::shared_ptr<HandleObject>;

// The object as a T: a null object is a null-pointer failure without message, an object of
// another kind a class-cast failure.
template <class T>
std::shared_ptr<T> object_as(const ObjectRef& object, std::string_view expected) {
  if (!object) throw Failure(FailureKind::kNullPointer, std::nullopt);
  auto typed = std::dynamic_pointer_cast<T>(object);
  if (!typed) {
    std::string message = "Cannot cast ";
    message += object->kind_name();
    message += " to ";
    message += expected;
    fail(FailureKind::kClassCast, std::move(message));
  }
  return typed;
}

}  // namespace scriptrunner::platform

#endif  // SCRIPT_ENGINE_PLATFORM_HANDLE_OBJECT_H_
