// A script value of one context: the object behind a value handle. Its operations run on the
// calling thread inside the value's context and fail once that context is closed; releasing a
// value always succeeds and never waits for the context.
//
// Conversions are strict: a value converts to a native type only when it is of that kind and
// fits it exactly (1 is no boolean, 1.5 no integer, "42" no number). Integers beyond 2^53 are
// BigInts in scripts; they count as numbers and fit 64-bit integers exactly.
#ifndef SCRIPT_ENGINE_PLATFORM_SCRIPT_VALUE_H_
#define SCRIPT_ENGINE_PLATFORM_SCRIPT_VALUE_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "script_engine/platform/handle_object.h"
#include "script_engine/platform/native_object.h"

namespace scriptrunner::platform {

class ScriptContext;
struct ValueCell;

class ScriptValue : public HandleObject, public std::enable_shared_from_this<ScriptValue> {
 public:
  static constexpr std::string_view kKindName = "value";

  // Takes ownership of `cell`, which holds the value inside `context`.
  ScriptValue(std::shared_ptr<ScriptContext> context, ValueCell* cell)
      : context_(std::move(context)), cell_(cell) {}
  ~ScriptValue() override;

  [[nodiscard]] std::string_view kind_name() const override { return kKindName; }
  [[nodiscard]] const std::shared_ptr<ScriptContext>& context() const { return context_; }
  [[nodiscard]] ValueCell& cell() const { return *cell_; }

  // Kinds. Undefined counts as null.
  [[nodiscard]] bool is_null() const;
  [[nodiscard]] bool is_boolean() const;
  [[nodiscard]] bool is_number() const;
  [[nodiscard]] bool is_string() const;

  // Exact fits: integral (not -0), finite and in range for the integers; exactly
  // representable for float; any number, and BigInts up to 2^53, for double.
  [[nodiscard]] bool fits_in_byte() const;
  [[nodiscard]] bool fits_in_int() const;
  [[nodiscard]] bool fits_in_long() const;
  [[nodiscard]] bool fits_in_float() const;
  [[nodiscard]] bool fits_in_double() const;

  // Conversions; a value that does not fit fails.
  [[nodiscard]] bool as_boolean() const;
  [[nodiscard]] int8_t as_byte() const;
  [[nodiscard]] int32_t as_int() const;
  [[nodiscard]] int64_t as_long() const;
  [[nodiscard]] float as_float() const;
  [[nodiscard]] double as_double() const;
  // The UTF-8 text of a string; any other value fails.
  [[nodiscard]] std::string as_string() const;
  // The printable form of any value.
  [[nodiscard]] std::string to_display_string() const;

  // Members. Values that are not objects have none: has gives false, keys none, and the
  // other operations fail. Reading a missing member gives null; a member value of null
  // stores the script's null.
  [[nodiscard]] bool has_member(std::string_view name) const;
  [[nodiscard]] std::shared_ptr<ScriptValue> get_member(std::string_view name) const;
  void put_member(std::string_view name, const ScriptValue* member) const;
  [[nodiscard]] bool remove_member(std::string_view name) const;
  [[nodiscard]] std::vector<std::string> member_keys() const;

  // Array elements, of arrays and typed arrays. Reading outside 0 to size - 1 fails; removing
  // moves the later elements up.
  [[nodiscard]] bool has_array_elements() const;
  [[nodiscard]] int64_t array_size() const;
  [[nodiscard]] std::shared_ptr<ScriptValue> get_array_element(int64_t index) const;
  void set_array_element(int64_t index, const ScriptValue& element) const;
  [[nodiscard]] bool remove_array_element(int64_t index) const;

  // Calls the value with `arguments` (null entries are the script's null); its promise jobs
  // have run when it returns. The result is null unless `want_result`.
  [[nodiscard]] bool can_execute() const;
  std::shared_ptr<ScriptValue> execute(const std::vector<const ScriptValue*>& arguments,
                                       bool want_result) const;

  // Buffer elements: array buffers, their views, and host byte buffers when the context
  // allows buffer access.
  [[nodiscard]] bool has_buffer_elements() const;
  [[nodiscard]] size_t buffer_size() const;
  // Copies the bytes to `destination`, which must hold `capacity` >= buffer_size() bytes.
  size_t copy_buffer(char* destination, size_t capacity) const;

  // Transfers with a host byte buffer (its position moves); other values fail.
  // Reading copies all remaining bytes and fails, copying nothing, when there are more than
  // `length`; writing fails, copying nothing, beyond the remaining room or into a read-only
  // buffer.
  void read_host_buffer(void* data, size_t length) const;
  void write_host_buffer(const void* data, size_t length) const;
  // The bytes before a host byte buffer's position (what writes put there).
  [[nodiscard]] std::string written_bytes() const;

  // The strings of a value with array elements (member key lists); other elements fail.
  [[nodiscard]] std::vector<std::string> array_strings() const;

  // The native object the value wraps (a function or proxy of native code), or null.
  [[nodiscard]] std::shared_ptr<NativeObject> native_object() const;

  // Exceptions: whether the value is an exception object (a script error, or an error raised
  // by native code); the message of an error raised by native code (nullopt for any other
  // value); and raising the value as a script exception (ScriptFailure), which fails for a
  // value that is not an exception object.
  [[nodiscard]] bool is_exception() const;
  [[nodiscard]] std::optional<std::string> host_error_message() const;
  [[noreturn]] void throw_exception() const;

 private:
  std::shared_ptr<ScriptContext> context_;
  ValueCell* cell_;
};

}  // namespace scriptrunner::platform

#endif  // SCRIPT_ENGINE_PLATFORM_SCRIPT_VALUE_H_
