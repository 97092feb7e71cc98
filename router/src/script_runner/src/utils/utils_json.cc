#include "utils/utils_json.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string_view>
#include <vector>

#include <rapidjson/error/en.h>
#include <rapidjson/prettywriter.h>
#include <rapidjson/writer.h>

#include "native_wrappers/polyglot_object.h"
#include "native_wrappers/polyglot_object_bridge.h"
#include "utils/qn_gcvt.h"
#include "utils/utils_base64.h"
#include "utils/utils_string.h"

// Every target compiles RapidJSON with an assertion that throws: the writers below check
// their calls themselves, and the assertion backs that up everywhere else.
#ifndef RAPIDJSON_ASSERT
#error "RAPIDJSON_ASSERT must be defined for every target by the build"
#endif

namespace shcore {

namespace {

// Doubles as JSON: 32 characters hold every shortest round-trip text.
constexpr int k_json_double_width = 32;

// A RapidJSON output stream that appends to a string.
class String_stream {
 public:
  using Ch = char;
  explicit String_stream(std::string* out) : m_out(out) {}
  void Put(char c) { m_out->push_back(c); }
  void Flush() {}

 private:
  std::string* m_out;
};

// The text of json::parse as RapidJSON reads it. RapidJSON takes a NUL byte for the end of
// its input, so a NUL inside the text is shown to it as another control byte: what follows
// is then parsed and refused instead of being dropped from a document that looks whole.
class Text_stream {
 public:
  using Ch = char;
  explicit Text_stream(std::string_view text) : m_text(text) {
    // A byte-order mark is skipped; offsets still count from the first byte.
    if (m_text.starts_with("\xEF\xBB\xBF")) m_pos = 3;
  }

  Ch Peek() const { return m_pos < m_text.size() ? shown(m_text[m_pos]) : '\0'; }
  Ch Take() {
    const Ch c = Peek();
    if (m_pos < m_text.size()) ++m_pos;
    return c;
  }
  std::size_t Tell() const { return m_pos; }

  // Write access, which only in-place parsing uses.
  Ch* PutBegin() { throw std::logic_error("Text_stream is read-only"); }
  void Put(Ch) { throw std::logic_error("Text_stream is read-only"); }
  std::size_t PutEnd(Ch*) { throw std::logic_error("Text_stream is read-only"); }

 private:
  static Ch shown(Ch c) { return c == '\0' ? '\x01' : c; }

  std::string_view m_text;
  std::size_t m_pos = 0;
};

rapidjson::SizeType checked_size(std::string_view text) {
  if (text.size() > std::numeric_limits<rapidjson::SizeType>::max()) {
    throw std::length_error("JSON string too long");
  }
  return static_cast<rapidjson::SizeType>(text.size());
}

// Writes a document without recursion, so that nesting depth costs heap, not stack.
void write_document(const rapidjson::Value& root, JSON_dumper::Writer_base* writer) {
  struct Frame {
    const rapidjson::Value* container;
    rapidjson::SizeType next;
  };
  std::vector<Frame> open;
  const auto write = [&](const rapidjson::Value& value) {
    switch (value.GetType()) {
      case rapidjson::kNullType:
        writer->append_null();
        break;
      case rapidjson::kFalseType:
        writer->append_bool(false);
        break;
      case rapidjson::kTrueType:
        writer->append_bool(true);
        break;
      case rapidjson::kStringType:
        writer->append_string(std::string_view(value.GetString(), value.GetStringLength()));
        break;
      case rapidjson::kNumberType:
        if (value.IsDouble()) {
          writer->append_float(value.GetDouble());
        } else if (value.IsInt()) {
          writer->append_int(value.GetInt());
        } else if (value.IsUint()) {
          writer->append_uint(value.GetUint());
        } else if (value.IsInt64()) {
          writer->append_int64(value.GetInt64());
        } else {
          writer->append_uint64(value.GetUint64());
        }
        break;
      case rapidjson::kArrayType:
        writer->start_array();
        open.push_back({&value, 0});
        break;
      case rapidjson::kObjectType:
        writer->start_object();
        open.push_back({&value, 0});
        break;
    }
  };
  write(root);
  while (!open.empty()) {
    Frame& top = open.back();
    const rapidjson::Value& container = *top.container;
    if (container.IsArray()) {
      if (top.next < container.Size()) {
        write(container[top.next++]);
      } else {
        writer->end_array();
        open.pop_back();
      }
    } else if (top.next < container.MemberCount()) {
      const auto member = container.MemberBegin() + top.next++;
      writer->append_string(
          std::string_view(member->name.GetString(), member->name.GetStringLength()));
      write(member->value);
    } else {
      writer->end_object();
      open.pop_back();
    }
  }
}

// A RapidJSON writer that lets its owner look at the innermost open level.
template <typename Rapid_writer>
class Inspectable_writer : public Rapid_writer {
 public:
  using Rapid_writer::Rapid_writer;

  [[nodiscard]] bool has_open_level() const { return !this->level_stack_.Empty(); }
  [[nodiscard]] bool in_array() const { return top()->inArray; }
  // Inside an object, every even-numbered entry is a member name.
  [[nodiscard]] bool expects_name() const {
    return has_open_level() && !top()->inArray && top()->valueCount % 2 == 0;
  }

 private:
  const typename Rapid_writer::Level* top() const {
    return this->level_stack_.template Top<typename Rapid_writer::Level>();
  }
};

// A Writer_base over a RapidJSON writer that appends to its own text. Every call is checked
// before anything is written, so a refused call leaves the text as it was.
template <typename Rapid_writer>
class Stream_writer final : public JSON_dumper::Writer_base {
 public:
  Stream_writer() : m_stream(&m_text), m_writer(m_stream) {
    if constexpr (requires { m_writer.SetIndent(' ', 4U); }) m_writer.SetIndent(' ', 4);
  }
  Stream_writer(const Stream_writer&) = delete;
  Stream_writer& operator=(const Stream_writer&) = delete;

  void start_array() override {
    check_value();
    m_writer.StartArray();
  }
  void end_array() override {
    check_end(true);
    m_writer.EndArray();
  }
  void start_object() override {
    check_value();
    m_writer.StartObject();
  }
  void end_object() override {
    check_end(false);
    m_writer.EndObject();
  }
  void append_null() override {
    check_value();
    m_writer.Null();
  }
  void append_bool(bool data) override {
    check_value();
    m_writer.Bool(data);
  }
  void append_int(int data) override {
    check_value();
    m_writer.Int(data);
  }
  void append_int64(std::int64_t data) override {
    check_value();
    m_writer.Int64(data);
  }
  void append_uint(unsigned int data) override {
    check_value();
    m_writer.Uint(data);
  }
  void append_uint64(std::uint64_t data) override {
    check_value();
    m_writer.Uint64(data);
  }
  void append_string(std::string_view data) override {
    check_root();
    m_writer.String(data.data(), checked_size(data));
  }
  void append_float(double data) override {
    check_value();
    char text[k_json_double_width + 1];
    const std::size_t length =
        qn_gcvt(data, QN_GCVT_ARG_DOUBLE, k_json_double_width, text, nullptr);
    m_writer.RawValue(text, length, rapidjson::kNumberType);
  }
  void append_document(const rapidjson::Document& document) override {
    write_document(document, this);
  }
  [[nodiscard]] const std::string& str() const override { return m_text; }

 private:
  // Two top-level values side by side are not JSON.
  void check_root() const {
    if (m_writer.IsComplete()) {
      throw std::logic_error("JSON_dumper: a complete top-level value was already written");
    }
  }

  // Anything but a string needs a place for a value.
  void check_value() const {
    check_root();
    if (m_writer.expects_name()) {
      throw std::logic_error("JSON_dumper: a value where a member name belongs");
    }
  }

  void check_end(bool array) const {
    if (!m_writer.has_open_level() || m_writer.in_array() != array) {
      throw std::logic_error(array ? "JSON_dumper: end_array without an open array"
                                   : "JSON_dumper: end_object without an open object");
    }
    if (!array && !m_writer.expects_name()) {
      throw std::logic_error("JSON_dumper: a member name without a value");
    }
  }

  std::string m_text;
  String_stream m_stream;
  Inspectable_writer<Rapid_writer> m_writer;
};

using Raw_writer = Stream_writer<rapidjson::Writer<String_stream>>;
using Pretty_writer = Stream_writer<rapidjson::PrettyWriter<String_stream>>;

[[noreturn]] void throw_unbalanced_end() {
  throw std::logic_error("JSON_dumper: end without a matching start");
}

}  // namespace

JSON_dumper::JSON_dumper(bool pretty, std::size_t binary_limit)
    : m_binary_limit(binary_limit),
      m_writer(pretty ? std::unique_ptr<Writer_base>(std::make_unique<Pretty_writer>())
                      : std::unique_ptr<Writer_base>(std::make_unique<Raw_writer>())) {}

JSON_dumper::~JSON_dumper() = default;

void JSON_dumper::start_array() {
  m_writer->start_array();
  ++m_depth;
}

void JSON_dumper::end_array() {
  if (m_depth == 0) throw_unbalanced_end();
  m_writer->end_array();
  --m_depth;
}

void JSON_dumper::start_object() {
  m_writer->start_object();
  ++m_depth;
}

void JSON_dumper::end_object() {
  if (m_depth == 0) throw_unbalanced_end();
  m_writer->end_object();
  --m_depth;
}

void JSON_dumper::append_null() { m_writer->append_null(); }

void JSON_dumper::append_null(std::string_view key) {
  m_writer->append_string(key);
  m_writer->append_null();
}

void JSON_dumper::append_bool(bool data) { m_writer->append_bool(data); }

void JSON_dumper::append_bool(std::string_view key, bool data) {
  m_writer->append_string(key);
  m_writer->append_bool(data);
}

void JSON_dumper::append_int(int data) { m_writer->append_int(data); }

void JSON_dumper::append_int(std::string_view key, int data) {
  m_writer->append_string(key);
  m_writer->append_int(data);
}

void JSON_dumper::append_uint(unsigned int data) { m_writer->append_uint(data); }

void JSON_dumper::append_uint(std::string_view key, unsigned int data) {
  m_writer->append_string(key);
  m_writer->append_uint(data);
}

void JSON_dumper::append_int64(std::int64_t data) { m_writer->append_int64(data); }

void JSON_dumper::append_int64(std::string_view key, std::int64_t data) {
  m_writer->append_string(key);
  m_writer->append_int64(data);
}

void JSON_dumper::append_uint64(std::uint64_t data) { m_writer->append_uint64(data); }

void JSON_dumper::append_uint64(std::string_view key, std::uint64_t data) {
  m_writer->append_string(key);
  m_writer->append_uint64(data);
}

void JSON_dumper::append_string(std::string_view data) { m_writer->append_string(data); }

void JSON_dumper::append_string(std::string_view key, std::string_view data) {
  m_writer->append_string(key);
  m_writer->append_string(data);
}

void JSON_dumper::append_float(double data) { m_writer->append_float(data); }

void JSON_dumper::append_float(std::string_view key, double data) {
  m_writer->append_string(key);
  m_writer->append_float(data);
}

void JSON_dumper::append(const char* data) {
  if (data == nullptr) {
    append_null();
  } else {
    append_string(data);
  }
}

void JSON_dumper::append(std::string_view key, const char* data) {
  if (data == nullptr) {
    append_null(key);
  } else {
    append_string(key, data);
  }
}

void JSON_dumper::append_value(std::string_view key, const Value& value) {
  if (value.get_type() == Value_type::Undefined) return;
  m_writer->append_string(key);
  append_value(value);
}

void JSON_dumper::append_value(const Value& value) {
  switch (value.get_type()) {
    case Value_type::Undefined:
      break;
    case Value_type::Null:
      append_null();
      break;
    case Value_type::Bool:
      append_bool(value.as_bool());
      break;
    case Value_type::String:
      append_string(value.get_string());
      break;
    case Value_type::Binary:
      append_binary(value.get_string());
      break;
    case Value_type::Integer:
      append_int64(value.as_int());
      break;
    case Value_type::UInteger:
      append_uint64(value.as_uint());
      break;
    case Value_type::Float:
      append_float(value.as_double());
      break;
    case Value_type::ScriptObject:
      if (const auto object = value.as_object()) {
        object->append_json(*this);
      } else {
        append_null();
      }
      break;
    case Value_type::NativeObject:
      if (const auto object = value.as_object_bridge()) {
        object->append_json(*this);
      } else {
        append_null();
      }
      break;
    case Value_type::Array:
      if (const auto array = value.as_array()) {
        start_array();
        for (const Value& element : *array) append_value(element);
        end_array();
      } else {
        append_null();
      }
      break;
    case Value_type::Map:
      if (const auto map = value.as_map()) {
        start_object();
        for (const auto& [key, member] : *map) append_value(key, member);
        end_object();
      } else {
        append_null();
      }
      break;
  }
}

void JSON_dumper::append_binary(const std::string& bytes) {
  const std::size_t length =
      m_binary_limit > 0 && m_binary_limit < bytes.size() ? m_binary_limit + 1 : bytes.size();
  std::string encoded;
  if (!encode_base64(std::string_view(bytes).substr(0, length), &encoded)) {
    throw std::runtime_error("JSON_dumper: Base64 encoding failed");
  }
  append_string(encoded);
}

void JSON_dumper::append_json(const std::string& json_text) {
  const json::Document document = json::parse(json_text);
  if (document.HasParseError()) {
    append_null();
  } else {
    m_writer->append_document(document);
  }
}

const std::string& JSON_dumper::str() const { return m_writer->str(); }

namespace json {

namespace {

const rapidjson::Value* find_member(const Document& document, const char* name) {
  if (!document.IsObject()) return nullptr;
  const auto member = document.FindMember(name);
  return member == document.MemberEnd() ? nullptr : &member->value;
}

std::string checked_string(const rapidjson::Value* member, const char* name, bool allow_empty) {
  if (member == nullptr || !member->IsString() ||
      (!allow_empty && member->GetStringLength() == 0)) {
    throw std::runtime_error(
        str_format("JSON object should contain a '%s' key with a string value", name));
  }
  return std::string(member->GetString(), member->GetStringLength());
}

std::uint64_t checked_uint(const rapidjson::Value* member, const char* name) {
  if (member == nullptr || !member->IsUint64()) {
    throw std::runtime_error(
        str_format("JSON object should contain a '%s' key with an unsigned integer value", name));
  }
  return member->GetUint64();
}

// Iterative parsing gives the same documents and errors as the recursive parser, but deeply
// nested input cannot exhaust the stack. Numbers reach the handler as their text: the reader
// still finds every malformed or too long number, and Number_reader converts the rest.
constexpr unsigned k_parse_flags = rapidjson::kParseDefaultFlags | rapidjson::kParseIterativeFlag |
                                   rapidjson::kParseNumbersAsStringsFlag;

// Only the error matters here: the document is read for its error code and offset.
void parse_into(Document& document, std::string_view text) {
  Text_stream input(text);
  document.ParseStream<k_parse_flags, rapidjson::UTF8<>>(input);
}

// Beyond the double range one way or the other, whether the number is too large: its first
// significant digit stands at a power of ten of 0 or more once the exponent is applied.
bool too_large(std::string_view number) {
  if (number.front() == '-') number.remove_prefix(1);
  const std::size_t e = number.find_first_of("eE");
  const std::string_view mantissa = number.substr(0, e);
  long long exponent = 0;
  if (e != std::string_view::npos) {
    std::string_view digits = number.substr(e + 1);
    const bool negative = digits.front() == '-';
    if (digits.front() == '-' || digits.front() == '+') digits.remove_prefix(1);
    for (const char digit : digits) {
      exponent = std::min(exponent * 10 + (digit - '0'), 1000000000LL);  // saturates
    }
    if (negative) exponent = -exponent;
  }
  const std::size_t point = std::min(mantissa.find('.'), mantissa.size());
  const auto first = static_cast<long long>(mantissa.find_first_of("123456789"));
  const auto integer_digits = static_cast<long long>(point);
  const long long power =
      first < integer_digits ? integer_digits - first - 1 : integer_digits - first;
  return power + exponent >= 0;
}

// Converts a number's text as the reader would, but correctly rounded (the reader's own full
// precision misreads a zero with a large exponent, "0e80", through undefined behaviour):
// an integer of 32 bits, then of 64 bits, else a double; false for one beyond the double
// range, which stops the reader.
template <typename Handler>
bool read_number(std::string_view number, Handler& handler) {
  const bool minus = number.front() == '-';
  if (number.find_first_of(".eE") == std::string_view::npos) {
    const std::string_view digits = number.substr(minus ? 1 : 0);
    std::uint64_t magnitude = 0;
    const auto [end, error] =
        std::from_chars(digits.data(), digits.data() + digits.size(), magnitude);
    if (error == std::errc() && end == digits.data() + digits.size()) {
      constexpr std::uint64_t k_int64_magnitude = std::uint64_t{1} << 63;
      if (!minus && magnitude <= std::numeric_limits<std::uint32_t>::max()) {
        return handler.Uint(static_cast<unsigned>(magnitude));
      }
      if (!minus) return handler.Uint64(magnitude);
      if (magnitude <= std::uint64_t{1} << 31) {
        return handler.Int(static_cast<int>(-static_cast<std::int64_t>(magnitude)));
      }
      if (magnitude <= k_int64_magnitude) {
        return handler.Int64(magnitude == k_int64_magnitude
                                 ? std::numeric_limits<std::int64_t>::min()
                                 : -static_cast<std::int64_t>(magnitude));
      }
    }
  }
  double value = 0.0;
  if (std::from_chars(number.data(), number.data() + number.size(), value).ec ==
      std::errc::result_out_of_range) {
    if (too_large(number)) return false;
    value = minus ? -0.0 : 0.0;
  }
  return handler.Double(value);
}

// Hands every reader event on to a document, converting numbers with read_number.
class Finite_number_forwarder {
 public:
  using Ch = char;
  explicit Finite_number_forwarder(Document& target) : m_target(target) {}

  bool Null() { return m_target.Null(); }
  bool Bool(bool b) { return m_target.Bool(b); }
  bool Int(int i) { return m_target.Int(i); }
  bool Uint(unsigned u) { return m_target.Uint(u); }
  bool Int64(std::int64_t i) { return m_target.Int64(i); }
  bool Uint64(std::uint64_t u) { return m_target.Uint64(u); }
  bool Double(double d) { return m_target.Double(d); }
  bool RawNumber(const Ch* text, rapidjson::SizeType length, bool /*copy*/) {
    return read_number(std::string_view(text, length), *this);
  }
  bool String(const Ch* text, rapidjson::SizeType length, bool copy) {
    return m_target.String(text, length, copy);
  }
  bool StartObject() { return m_target.StartObject(); }
  bool Key(const Ch* text, rapidjson::SizeType length, bool copy) {
    return m_target.Key(text, length, copy);
  }
  bool EndObject(rapidjson::SizeType members) { return m_target.EndObject(members); }
  bool StartArray() { return m_target.StartArray(); }
  bool EndArray(rapidjson::SizeType elements) { return m_target.EndArray(elements); }

 private:
  Document& m_target;
};

template <typename Writer>
std::string write(const Document& document) {
  Writer writer;
  writer.append_document(document);
  return writer.str();
}

}  // namespace

Document parse(std::string_view text) {
  Document document;
  rapidjson::ParseResult result;
  auto read = [&](Document& target) {
    Text_stream input(text);
    Finite_number_forwarder forwarder(target);
    rapidjson::Reader reader;
    result = reader.Parse<k_parse_flags>(input, forwarder);
    return !result.IsError();
  };
  document.Populate(read);
  if (!result.IsError()) return document;
  // Let the document carry the error. A number that read as infinity is refused as the reader
  // refuses one whose exponent is too large: the text up to it, followed by such a number,
  // fails at the same offset with the same error.
  if (result.Code() == rapidjson::kParseErrorTermination) {
    const std::string cut = std::string(text.substr(0, result.Offset())) + "1e400";
    parse_into(document, cut);
  } else {
    parse_into(document, text);
  }
  return document;
}

Document parse_object_or_throw(std::string_view text) {
  Document document = parse(text);
  if (document.HasParseError()) {
    throw std::runtime_error(std::string("failed to parse JSON: ") +
                             rapidjson::GetParseError_En(document.GetParseError()));
  }
  if (!document.IsObject()) throw std::runtime_error("expected a JSON object");
  return document;
}

std::string required(const Document& document, const char* name, bool allow_empty) {
  return checked_string(find_member(document, name), name, allow_empty);
}

std::optional<std::string> optional(const Document& document, const char* name, bool allow_empty) {
  const rapidjson::Value* member = find_member(document, name);
  if (member == nullptr) return std::nullopt;
  return checked_string(member, name, allow_empty);
}

std::uint64_t required_uint(const Document& document, const char* name) {
  return checked_uint(find_member(document, name), name);
}

std::optional<std::uint64_t> optional_uint(const Document& document, const char* name) {
  const rapidjson::Value* member = find_member(document, name);
  if (member == nullptr) return std::nullopt;
  return checked_uint(member, name);
}

std::string to_string(const Document& document) { return write<Raw_writer>(document); }

std::string to_pretty_string(const Document& document) { return write<Pretty_writer>(document); }

}  // namespace json

}  // namespace shcore
