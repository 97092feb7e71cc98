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

#include <cstdint>
#include <memory>
#include <string>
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

// A list that scripts see as an array (Array.isArray is true). Indices are passed unchanged;
// a null element or iterator is the script's null.
class NativeArray : public NativeObject {
 public:
  [[nodiscard]] virtual ValueRef get(int64_t index) = 0;
  virtual void set(int64_t index, const ValueRef& value) = 0;
  [[nodiscard]] virtual bool remove(int64_t index) = 0;
  [[nodiscard]] virtual int64_t size() = 0;
  // Whether iterator() gives the list's own iterator; otherwise scripts walk it by index.
  [[nodiscard]] virtual bool has_iterator() const = 0;
  [[nodiscard]] virtual ValueRef iterator() = 0;
};

// An object whose members are the native side's: every member operation asks it, never the
// prototype chain. member_keys() gives a value with array elements, the keys' strings.
class NativeMembers : public NativeObject {
 public:
  [[nodiscard]] virtual ValueRef get_member(const std::string& key) = 0;
  [[nodiscard]] virtual ValueRef member_keys() = 0;
  [[nodiscard]] virtual bool has_member(const std::string& key) = 0;
  virtual void put_member(const std::string& key, const ValueRef& value) = 0;
  [[nodiscard]] virtual bool remove_member(const std::string& key) = 0;
  // Iterable objects give scripts an iterator for `for...of`.
  [[nodiscard]] virtual bool iterable() const = 0;
  [[nodiscard]] virtual ValueRef iterator() = 0;
};

// An iterator: scripts see an object with next() that is its own iterable.
class NativeIterator : public NativeObject {
 public:
  [[nodiscard]] virtual bool has_next() = 0;
  [[nodiscard]] virtual ValueRef next() = 0;
};

// A seekable byte channel: an ordinary host object for scripts, with read(count), write(bytes),
// position(), position(newPosition), size() and close(). Buffers are host byte buffers.
class NativeByteChannel : public NativeObject {
 public:
  // The callback fills `buffer`, which has `room` bytes of room; the count it reports.
  [[nodiscard]] virtual int32_t read(const ValueRef& buffer, int32_t room) = 0;
  // `buffer` holds the bytes to write (read-only); the count written.
  [[nodiscard]] virtual int32_t write(const ValueRef& buffer) = 0;
  [[nodiscard]] virtual int64_t position() = 0;
  // The value of the channel at the new position (null for none).
  [[nodiscard]] virtual ValueRef set_position(int64_t position) = 0;
  [[nodiscard]] virtual int64_t size() = 0;
  virtual void close() = 0;
};

}  // namespace scriptrunner::platform

#endif  // SCRIPT_ENGINE_PLATFORM_NATIVE_OBJECT_H_
