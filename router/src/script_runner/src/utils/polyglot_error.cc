/*
 * Builds a plain-data error from a failed engine call or a script exception, and renders it as
 * text or as a map. For an exception, the message text is parsed first, the guest stack trace
 * fills in missing frames, the top frame supplies a missing line, and a native map attached as the
 * error's cause is applied last and overrides what was parsed. The map made by data() uses the
 * keys that apply_cause() reads, so an error can pass through a script and come back with its
 * fields.
 */
#include "utils/polyglot_error.h"

#include <string_view>
#include <utility>

#include "native_wrappers/polyglot_collectable.h"
#include "utils/polyglot_error_text.h"
#include "utils/polyglot_text_out.h"
#include "utils/polyglot_utils.h"

namespace shcore::polyglot {

namespace {

constexpr std::string_view k_heap_exhausted = "Garbage-collected heap size exceeded.";

// A query that fails counts as "no", whatever it left in value, so the callers need no error path
// of their own.
bool flag_of(poly_status (*read)(poly_thread, poly_exception_handle, bool*), poly_thread thread,
             poly_exception_handle exception) {
  bool value = false;
  return read(thread, exception, &value) == poly_ok && value;
}

using Exception_text_reader = poly_status (*)(poly_thread, poly_exception_handle, char*,
                                              std::size_t, std::size_t*);

poly_status read_exception_text(Exception_text_reader read, poly_thread thread,
                                poly_exception_handle exception, std::string* text,
                                bool* length_failed) {
  return read_text_out(
      [&](char* buffer, std::size_t size, std::size_t* length) {
        return read(thread, exception, buffer, size, length);
      },
      text, length_failed);
}

// A cause-map field of the wanted kind, or nothing when it holds another kind.
template <typename T>
std::optional<T> field(const Value::Map_type& map, std::string_view key, Value_type kind,
                       T (Value::*read)() const) {
  const auto found = map.find(key);
  if (found == map.end() || !is_compatible_type(found->second.get_type(), kind)) {
    return std::nullopt;
  }
  try {
    return (found->second.*read)();
  } catch (const Type_error&) {
    return std::nullopt;  // out of range for the field
  }
}

std::optional<std::string> text_field(const Value::Map_type& map, std::string_view key) {
  return field(map, key, Value_type::String, &Value::as_string);
}

}  // namespace

Polyglot_error::Polyglot_error(poly_thread thread, int64_t status) {
  if (status == poly_pending_exception) {
    poly_exception_handle exception = nullptr;
    if (poly_get_last_exception(thread, &exception) != poly_ok || exception == nullptr) {
      throw Polyglot_generic_error("Error retrieving last exception in the polyglot library.");
    }
    read_exception(thread, exception);
    return;
  }
  const poly_extended_error_info* info = nullptr;
  if (poly_get_last_error_info(thread, &info) != poly_ok || info == nullptr ||
      info->error_message == nullptr) {
    throw Polyglot_generic_error("generic error occurred in the polyglot library");
  }
  // Only the message is known on this path; type, line and the other fields stay unset. During
  // construction this virtual call resolves to Polyglot_error's own version, so the heap check
  // still runs.
  set_message(info->error_message);
}

Polyglot_error::Polyglot_error(poly_thread thread, poly_exception_handle exception) {
  read_exception(thread, exception);
}

// Moving the base takes only the message, so the fields of other are still intact when they are
// moved after it. The flags are copied and stay set in other. A new field has to be added here and
// in the assignment below by hand.
Polyglot_error::Polyglot_error(Polyglot_error&& other) noexcept
    : Polyglot_generic_error(std::move(other)),
      m_type(std::move(other.m_type)),
      m_line(std::move(other.m_line)),
      m_column(std::move(other.m_column)),
      m_source_line(std::move(other.m_source_line)),
      m_code(std::move(other.m_code)),
      m_source(std::move(other.m_source)),
      m_backtrace(std::move(other.m_backtrace)),
      m_interrupted(other.m_interrupted),
      m_resource_exhausted(other.m_resource_exhausted) {}

Polyglot_error& Polyglot_error::operator=(Polyglot_error&& other) noexcept {
  Polyglot_generic_error::operator=(std::move(other));
  m_type = std::move(other.m_type);
  m_line = std::move(other.m_line);
  m_column = std::move(other.m_column);
  m_source_line = std::move(other.m_source_line);
  m_code = std::move(other.m_code);
  m_source = std::move(other.m_source);
  m_backtrace = std::move(other.m_backtrace);
  m_interrupted = other.m_interrupted;
  m_resource_exhausted = other.m_resource_exhausted;
  return *this;
}

void Polyglot_error::set_message(const std::string& message) {
  Polyglot_generic_error::set_message(message);
  // The flag is only ever raised here; a later message, such as one from a cause map, does not
  // clear it.
  if (message.starts_with(k_heap_exhausted)) m_resource_exhausted = true;
}

void Polyglot_error::read_exception(poly_thread thread, poly_exception_handle exception) {
  // Exhaustion and interruption end the reading at once and leave the message empty, so format()
  // returns an empty string for them and callers must look at the flags. Exhaustion wins when both
  // hold.
  if (flag_of(poly_exception_is_resource_exhausted, thread, exception)) {
    m_resource_exhausted = true;
    return;
  }
  if (flag_of(poly_exception_is_interrupted, thread, exception)) {
    m_interrupted = true;
    return;
  }

  std::string text;
  bool length_failed = false;
  // A failure marked as length_failed is tolerated and reading goes on with the text as it stands.
  // Any other failure throws the error of this failed read in place of the one being built.
  if (const poly_status status =
          read_exception_text(poly_exception_get_message, thread, exception, &text, &length_failed);
      status != poly_ok && !length_failed) {
    throw Polyglot_error(thread, status);
  }

  if (text.find('\n') != std::string::npos) {
    std::string first_line;
    // -1 means that no caret line was found; 0 is a real column, given by a caret at the very
    // start of its line.
    std::int64_t column = -1;
    std::string source_line;
    std::vector<std::string> frames = filter_backtrace(text, &first_line, &column, &source_line);
    text = std::move(first_line);
    if (!frames.empty()) m_backtrace = std::move(frames);
    if (column != -1) {
      m_column = static_cast<std::uint64_t>(column);
      m_source_line = std::move(source_line);
    }
  }

  parse_and_translate(text);

  // The guest trace is a fallback for messages that carried no frames. It has no message line, so
  // all its lines are examined, and failing to read it only leaves the backtrace empty.
  if (m_backtrace.empty()) {
    std::string trace;
    bool ignored = false;
    if (read_exception_text(poly_exception_get_guest_stack_trace, thread, exception, &trace,
                            &ignored) == poly_ok) {
      m_backtrace = filter_backtrace(trace, nullptr, nullptr, nullptr);
    }
  }

  if (!m_line && !m_backtrace.empty()) {
    parse_and_translate(m_backtrace.front());
    if (m_line) m_backtrace.erase(m_backtrace.begin());
  }

  // Text of no known shape becomes the message as a whole. So does "Error: ", whose parsed message
  // is empty.
  if (m_message.empty()) set_message(text);

  read_cause(thread, exception);
}

void Polyglot_error::read_cause(poly_thread thread, poly_exception_handle exception) {
  if (!flag_of(poly_exception_has_object, thread, exception)) return;
  poly_value object = nullptr;
  if (poly_exception_get_object(thread, exception, &object) != poly_ok) {
    throw Polyglot_generic_error("Error trying to retrieve an exception object");
  }
  std::string class_name;
  // Only the plain "Error" class is looked into; an object of class "TypeError" keeps its parsed
  // fields even if it has a cause.
  if (!is_object(thread, object, &class_name) || class_name != "Error") return;
  poly_value cause = nullptr;
  void* native = nullptr;
  if (!get_member(thread, object, "cause", &cause) || cause == nullptr ||
      !is_native_type(thread, cause, Collectable_type::Map, &native)) {
    return;
  }
  using Map_holder = Collectable<Value::Map_type, Collectable_type::Map>;
  // The downcast relies on is_native_type having confirmed the Map kind just above.
  if (const auto& map =
          static_cast<const Map_holder*>(static_cast<ICollectable*>(native))->data()) {
    apply_cause(*map);
  }
}

void Polyglot_error::apply_cause(const Value::Map_type& cause) {
  // A "message" entry that is not a string empties the message, whereas the other fields keep
  // their parsed value when their entry is missing or of the wrong kind.
  if (cause.contains("message")) set_message(text_field(cause, "message").value_or(""));
  if (auto type = text_field(cause, "type")) m_type = std::move(type);
  if (auto source = text_field(cause, "source")) m_source = std::move(source);
  if (const auto code = field(cause, "code", Value_type::Integer, &Value::as_int);
      code && *code > 0) {
    m_code = code;
  }
  if (const auto line = field(cause, "line", Value_type::UInteger, &Value::as_uint)) m_line = line;
  if (const auto column = field(cause, "column", Value_type::UInteger, &Value::as_uint)) {
    m_column = column;
  }
  if (auto source_line = text_field(cause, "source_line")) m_source_line = std::move(source_line);
  if (const auto found = cause.find("backtrace");
      found != cause.end() && found->second.get_type() == Value_type::Array) {
    // An array entry replaces the parsed frames completely, even when it is empty; elements that
    // are not strings are kept by their description.
    m_backtrace.clear();
    if (const auto frames = found->second.as_array()) {
      for (const Value& frame : *frames) {
        m_backtrace.push_back(frame.get_type() == Value_type::String ? frame.get_string()
                                                                     : frame.descr());
      }
    }
  }
}

bool Polyglot_error::is_syntax_error() const { return m_type && *m_type == "SyntaxError"; }

void Polyglot_error::parse_and_translate(const std::string& text) {
  const auto set_line = [this](std::string_view digits) {
    // A number beyond 64 bits leaves the line unset rather than failing the error.
    if (const auto line = parse_line_number(digits)) m_line = line;
  };
  if (const auto error = match_error_text(text)) {
    std::string_view rest = error->rest;
    if (error->type == "SyntaxError") {
      if (const auto location = match_syntax_error_rest(rest)) {
        m_source = std::string(location->source);
        set_line(location->line);
        rest = location->message;
      }
    }
    // Type and message keep the first value found, while source and line are overwritten by a
    // later match. This lets read_exception() parse a frame after the message without losing the
    // message.
    if (!m_type) m_type = std::string(error->type);
    if (m_message.empty()) set_message(std::string(rest));
  } else if (const auto location = match_source_location(text)) {
    m_source = std::string(location->source);
    set_line(location->line);
  }
}

std::string Polyglot_error::format(bool compact) const {
  if (m_message.empty()) return {};
  std::string out = m_message;
  if (m_type && m_code) {
    out.append(" (").append(*m_type).append(" ").append(std::to_string(*m_code)).append(")\n");
  } else if (m_type) {
    out.append(" (").append(*m_type).append(")\n");
  } else if (m_code) {
    out.append(" (").append(std::to_string(*m_code)).append(") ");
  }
  if (!compact || m_backtrace.size() >= 2) {
    if (m_source) out.append(" at ").append(*m_source);
    if (m_line) {
      out.append(":").append(std::to_string(*m_line));
      if (m_column) out.append(":").append(std::to_string(*m_column));
      for (const std::string& frame : m_backtrace) out.append("\n at ").append(frame);
      if (m_column && m_source_line) {
        // The column counts from 0 and the 4 makes up for the width of " in ": column 3 puts seven
        // spaces before the caret, under the fourth character.
        out.append("\n in ").append(*m_source_line).append("\n");
        // A column past the line (a script can write one into a cause map) points at
        // nothing, and a huge one would make a huge text.
        if (*m_column <= m_source_line->size()) out.append(*m_column + 4, ' ').append("^");
      }
    }
  }
  if (out.back() != '\n') out.push_back('\n');
  return out;
}

std::shared_ptr<Value::Map_type> Polyglot_error::data() const {
  // The keys must stay in step with apply_cause(). The two flags have no key, so an interruption
  // is not carried over, and exhaustion returns only through a message that begins with the heap
  // text.
  auto map = std::make_shared<Value::Map_type>();
  (*map)["message"] = Value(m_message);
  if (!m_backtrace.empty()) {
    auto frames = std::make_shared<Value::Array_type>();
    for (const std::string& frame : m_backtrace) frames->emplace_back(frame);
    (*map)["backtrace"] = Value(frames);
  }
  if (m_code) (*map)["code"] = Value(static_cast<long long>(*m_code));
  if (m_column) (*map)["column"] = Value(static_cast<unsigned long long>(*m_column));
  if (m_source_line) (*map)["source_line"] = Value(*m_source_line);
  if (m_line) (*map)["line"] = Value(static_cast<unsigned long long>(*m_line));
  if (m_source) (*map)["source"] = Value(*m_source);
  if (m_type) (*map)["type"] = Value(*m_type);
  return map;
}

}  // namespace shcore::polyglot
