// JSON text out of the shell core: JSON_dumper, the streaming writer behind every JSON
// text of the plugin (values, script and native objects, result texts), and helpers in
// shcore::json for reading members of parsed documents.
//
// Doubles are written by qn_gcvt (shortest round-trip text, NaN and infinity as 0).
// Misuse of a dumper (an end with nothing open, an end of the wrong kind, a value where a
// member name belongs, a second top-level value) throws std::logic_error and leaves the
// text written so far unchanged. A dumper is used by one thread at a time.

#ifndef ROUTER_SRC_SCRIPT_RUNNER_SRC_UTILS_UTILS_JSON_H_
#define ROUTER_SRC_SCRIPT_RUNNER_SRC_UTILS_UTILS_JSON_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <rapidjson/document.h>

#include "script_runner_value.h"

namespace shcore {

class JSON_dumper {
 public:
  // The writer under a dumper: compact or pretty (4 spaces a level).
  class Writer_base {
   public:
    virtual ~Writer_base() = default;
    virtual void start_array() = 0;
    virtual void end_array() = 0;
    virtual void start_object() = 0;
    virtual void end_object() = 0;
    virtual void append_null() = 0;
    virtual void append_bool(bool data) = 0;
    virtual void append_int(int data) = 0;
    virtual void append_int64(std::int64_t data) = 0;
    virtual void append_uint(unsigned int data) = 0;
    virtual void append_uint64(std::uint64_t data) = 0;
    // A string value, or a member name inside an object.
    virtual void append_string(std::string_view data) = 0;
    virtual void append_float(double data) = 0;
    virtual void append_document(const rapidjson::Document& document) = 0;
    [[nodiscard]] virtual const std::string& str() const = 0;
  };

  // With a `binary_limit` L > 0 only the first L + 1 bytes of a Binary value are encoded.
  explicit JSON_dumper(bool pretty = false, std::size_t binary_limit = 0);
  ~JSON_dumper();
  JSON_dumper(const JSON_dumper&) = delete;
  JSON_dumper& operator=(const JSON_dumper&) = delete;

  void start_array();
  void end_array();
  void start_object();
  void end_object();

  // Unkeyed calls write a value; keyed calls write the member name first.
  void append_null();
  void append_null(std::string_view key);
  void append_bool(bool data);
  void append_bool(std::string_view key, bool data);
  void append_int(int data);
  void append_int(std::string_view key, int data);
  void append_uint(unsigned int data);
  void append_uint(std::string_view key, unsigned int data);
  void append_int64(std::int64_t data);
  void append_int64(std::string_view key, std::int64_t data);
  void append_uint64(std::uint64_t data);
  void append_uint64(std::string_view key, std::uint64_t data);
  void append_string(std::string_view data);
  void append_string(std::string_view key, std::string_view data);
  void append_float(double data);
  void append_float(std::string_view key, double data);
  // By the value's kind; the keyed form writes nothing at all for Undefined.
  void append_value(const Value& value);
  void append_value(std::string_view key, const Value& value);

  void append(bool data) { append_bool(data); }
  void append(int data) { append_int(data); }
  void append(unsigned int data) { append_uint(data); }
  void append(long data) { append_int64(data); }
  void append(long long data) { append_int64(data); }
  void append(unsigned long data) { append_uint64(data); }
  void append(unsigned long long data) { append_uint64(data); }
  void append(double data) { append_float(data); }
  void append(std::string_view data) { append_string(data); }
  void append(const std::string& data) { append_string(data); }
  // Without this a literal would be written as a bool; null writes null.
  void append(const char* data);
  void append(const Value& value) { append_value(value); }
  void append(const Value::Map_type_ref& map) { append_value(Value(map)); }
  void append(const Value::Array_type_ref& array) { append_value(Value(array)); }

  void append(std::string_view key, bool data) { append_bool(key, data); }
  void append(std::string_view key, int data) { append_int(key, data); }
  void append(std::string_view key, unsigned int data) { append_uint(key, data); }
  void append(std::string_view key, long data) { append_int64(key, data); }
  void append(std::string_view key, long long data) { append_int64(key, data); }
  void append(std::string_view key, unsigned long data) { append_uint64(key, data); }
  void append(std::string_view key, unsigned long long data) { append_uint64(key, data); }
  void append(std::string_view key, double data) { append_float(key, data); }
  void append(std::string_view key, std::string_view data) { append_string(key, data); }
  void append(std::string_view key, const std::string& data) { append_string(key, data); }
  void append(std::string_view key, const char* data);
  void append(std::string_view key, const Value& value) { append_value(key, value); }
  void append(std::string_view key, const Value::Map_type_ref& map) {
    append_value(key, Value(map));
  }
  void append(std::string_view key, const Value::Array_type_ref& array) {
    append_value(key, Value(array));
  }

  // Writes the parsed text; text that does not parse is written as null.
  void append_json(const std::string& json_text);

  // The text written so far; valid while the dumper lives.
  [[nodiscard]] const std::string& str() const;

  // Arrays and objects open at the moment.
  [[nodiscard]] int depth() const { return m_depth; }

 private:
  void append_binary(const std::string& bytes);

  int m_depth = 0;
  std::size_t m_binary_limit;
  std::unique_ptr<Writer_base> m_writer;
};

namespace json {

using Document = rapidjson::Document;

// Parses the whole UTF-8 text, a NUL byte included (a leading byte-order mark is skipped);
// errors stay in the document.
[[nodiscard]] Document parse(std::string_view text);

// Throws std::runtime_error "failed to parse JSON: ..." or "expected a JSON object".
[[nodiscard]] Document parse_object_or_throw(std::string_view text);

// The string member `name`; throws std::runtime_error when it is missing, not a string,
// or empty without `allow_empty`.
[[nodiscard]] std::string required(const Document& document, const char* name,
                                   bool allow_empty = false);
// As required, but an absent member gives nullopt.
[[nodiscard]] std::optional<std::string> optional(const Document& document, const char* name,
                                                  bool allow_empty = false);

// The unsigned 64-bit member `name`; throws std::runtime_error otherwise.
[[nodiscard]] std::uint64_t required_uint(const Document& document, const char* name);
// As required_uint, but an absent member gives nullopt.
[[nodiscard]] std::optional<std::uint64_t> optional_uint(const Document& document,
                                                         const char* name);

[[nodiscard]] std::string to_string(const Document& document);
[[nodiscard]] std::string to_pretty_string(const Document& document);

}  // namespace json

}  // namespace shcore

#endif  // ROUTER_SRC_SCRIPT_RUNNER_SRC_UTILS_UTILS_JSON_H_
