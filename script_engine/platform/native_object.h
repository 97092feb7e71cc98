// Native objects that script values wrap: the caller's functions and proxies. The platform
// calls their operations on the thread that runs the script, inside the wrapping value's
// context; an operation reports an error by raising HostException, ThrownValue or Failure,
// which the platform turns into an error of the script.
//
// A native object lives while its wrapper can be reached from a script or a value handle,
// and is released (its destructor runs) once neither can reach it: after a garbage
// collection found the wrapper unreachable, or when its context's engine instance goes and
// no value handle holds it. Native objects must not own contexts.
#ifndef SCRIPT_ENGINE_PLATFORM_NATIVE_OBJECT_H_
#define SCRIPT_ENGINE_PLATFORM_NATIVE_OBJECT_H_

#include <memory>
#include <vector>

namespace scriptrunner::platform {

class ScriptValue;

using ValueRef = std::shared_ptr<ScriptValue>;

class NativeObject {
 public:
  NativeObject() = default;
  NativeObject(const NativeObject&) = delete;
  NativeObject& operator=(const NativeObject&) = delete;
  virtual ~NativeObject() = default;
};

// A function that scripts call. Its result is the call's value; null gives the script's null.
class NativeFunction : public NativeObject {
 public:
  [[nodiscard]] virtual ValueRef call(const std::vector<ValueRef>& arguments) = 0;
};

}  // namespace scriptrunner::platform

#endif  // SCRIPT_ENGINE_PLATFORM_NATIVE_OBJECT_H_
