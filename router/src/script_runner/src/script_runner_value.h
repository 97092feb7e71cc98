// shcore::Value: the one value type that native code exchanges with scripts and with the
// database layer (parameters, results, rows, configuration maps), its kinds, the table of
// which kind may be read as which, and the ordered map type with typed getters.
//
// Strings and binary strings are copied with the value; arrays, maps and objects are
// shared on copy, so a change made through one copy is seen through every other. A Value
// is not synchronised: share one across threads only for reading.

#ifndef ROUTER_SRC_SCRIPT_RUNNER_SRC_SCRIPT_RUNNER_VALUE_H_
#define ROUTER_SRC_SCRIPT_RUNNER_SRC_SCRIPT_RUNNER_VALUE_H_

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace shcore {

namespace polyglot {
class Object_bridge;
class Polyglot_object;
}  // namespace polyglot

// The kind of a value. Not the alternative index: Binary is stored fifth but numbered 11.
enum class Value_type {
  Undefined = 0,
  Null = 1,
  Bool = 2,
  String = 3,
  Integer = 4,
  UInteger = 5,
  Float = 6,
  ScriptObject = 7,
  NativeObject = 8,
  Array = 9,
  Map = 10,
  Binary = 11,
  Object = ScriptObject,
};

class Type_error : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class Parser_error : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// "Undefined", "Null", ...; empty for the two object kinds and unknown numbers.
[[nodiscard]] std::string type_name(Value_type type);
// "an undefined", "a null", ...; empty for the two object kinds and unknown numbers.
[[nodiscard]] std::string type_description(Value_type type);
// Whether a value of kind `from` may be read as kind `to`.
[[nodiscard]] bool is_compatible_type(Value_type from, Value_type to);
// "Invalid typecast: <to> expected, but value is <from>"
[[nodiscard]] Type_error type_conversion_error(Value_type from, Value_type to);
// "Invalid typecast: <to> expected, but <from> value is out of range"
[[nodiscard]] Type_error type_range_error(Value_type from, Value_type to);

class Value final {
 public:
  struct null_value {};

  // Bytes that hold binary data rather than text.
  class binary_string : public std::string {
   public:
    binary_string() = default;
    explicit binary_string(std::string bytes) : std::string(std::move(bytes)) {}
  };

  class Map_type;
  using Array_type = std::vector<Value>;
  using Array_type_ref = std::shared_ptr<Array_type>;
  using Map_type_ref = std::shared_ptr<Map_type>;
  using Object_ref = std::shared_ptr<polyglot::Polyglot_object>;
  using Object_bridge_ref = std::shared_ptr<polyglot::Object_bridge>;

  Value() = default;
  Value(std::nullptr_t) : m_value(std::in_place_type<null_value>) {}
  Value(bool b) : m_value(std::in_place_type<bool>, b) {}
  Value(int i) : m_value(std::in_place_type<std::int64_t>, i) {}
  Value(long i) : m_value(std::in_place_type<std::int64_t>, i) {}
  Value(long long i) : m_value(std::in_place_type<std::int64_t>, i) {}
  Value(unsigned int u) : m_value(std::in_place_type<std::uint64_t>, u) {}
  Value(unsigned long u) : m_value(std::in_place_type<std::uint64_t>, u) {}
  Value(unsigned long long u) : m_value(std::in_place_type<std::uint64_t>, u) {}
  Value(double d) : m_value(std::in_place_type<double>, d) {}
  // The float's shortest decimal text read back as a double: Value(0.1f) holds 0.1.
  Value(float f);
  Value(const std::string& s, bool binary = false);
  Value(std::string&& s, bool binary = false);
  Value(std::string_view s, bool binary = false);
  // Null for a null pointer.
  Value(const char* s) : Value(s, false) {}
  Value(const char* s, bool binary);
  Value(const char* s, std::size_t length, bool binary = false);
  // The UTF-8 form of the wide text.
  Value(std::wstring_view s);
  // Null for a null pointer; without this a wide literal would convert to bool.
  Value(const wchar_t* s);
  // Null for an empty pointer.
  Value(Object_ref object);
  Value(Object_bridge_ref object);
  Value(Array_type_ref array);
  Value(Map_type_ref map);

  [[nodiscard]] Value_type get_type() const;

  // Throws type_conversion_error unless the value may be read as `type`.
  void check_type(Value_type type) const;

  [[nodiscard]] bool as_bool() const;
  [[nodiscard]] std::int64_t as_int() const;
  [[nodiscard]] std::uint64_t as_uint() const;
  [[nodiscard]] double as_double() const;
  [[nodiscard]] std::string as_string() const;
  [[nodiscard]] std::wstring as_wstring() const;
  // Empty pointers for Null; Type_error for kinds that cannot be read so.
  [[nodiscard]] Object_ref as_object() const;
  [[nodiscard]] Object_bridge_ref as_object_bridge() const;
  [[nodiscard]] Array_type_ref as_array() const;
  [[nodiscard]] Map_type_ref as_map() const;
  // The text of a String or Binary value.
  [[nodiscard]] const std::string& get_string() const;

  // Text forms: the description leaves a top-level string bare and can indent; the
  // representation quotes and escapes every string; json goes through JSON_dumper.
  [[nodiscard]] std::string descr(bool pprint = false) const;
  std::string& append_descr(std::string& out, int indent = -1, char quote = '\0') const;
  [[nodiscard]] std::string repr() const;
  std::string& append_repr(std::string& out) const;
  [[nodiscard]] std::string json(bool pretty = false) const;

  // Reads one value from its literal text: relaxed JSON with single or double quoted
  // strings and backslash escapes, keywords in any letter case (undefined included) and
  // trailing commas. Throws Parser_error for malformed text or nesting deeper than 1000
  // arrays and maps, and std::out_of_range for a Float beyond the double range. Does not
  // depend on the process locale.
  [[nodiscard]] static Value parse(std::string_view text);

  // Crosses Bool, Integer, UInteger and Float as documented; objects are never equal.
  [[nodiscard]] bool operator==(const Value& other) const;

 private:
  using Storage = std::variant<std::monostate, null_value, bool, std::string, binary_string,
                               std::int64_t, std::uint64_t, double, Object_ref, Object_bridge_ref,
                               Array_type_ref, Map_type_ref>;

  Storage m_value;
};

// An ordered map from byte-string keys, with getters that take defaults for absent keys.
// A present key is always converted: a member holding Null throws rather than giving the
// default.
class Value::Map_type : public std::map<std::string, Value, std::less<>> {
 public:
  using std::map<std::string, Value, std::less<>>::map;

  // Undefined for an absent key.
  [[nodiscard]] Value_type get_type(std::string_view key) const;
  [[nodiscard]] std::string get_string(std::string_view key,
                                       const std::string& default_value = {}) const;
  [[nodiscard]] bool get_bool(std::string_view key, bool default_value = false) const;
  [[nodiscard]] std::int64_t get_int(std::string_view key, std::int64_t default_value = 0) const;
  [[nodiscard]] std::uint64_t get_uint(std::string_view key, std::uint64_t default_value = 0) const;
  [[nodiscard]] double get_double(std::string_view key, double default_value = 0.0) const;

  // Copies every entry of `source`, replacing present keys only when `overwrite` is set.
  // Throws std::invalid_argument for an empty pointer.
  void merge_contents(const Map_type_ref& source, bool overwrite);
};

[[nodiscard]] Value::Map_type_ref make_dict();

}  // namespace shcore

#endif  // ROUTER_SRC_SCRIPT_RUNNER_SRC_SCRIPT_RUNNER_VALUE_H_
