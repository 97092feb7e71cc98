/*
 * Writes native values as JavaScript source by walking them recursively and appending to one
 * string. append_literal chooses the writer by value type, and the array and map writers call it
 * again for their contents, one level deeper. That depth is what ends the walk of a cyclic value.
 * A refused value throws out of the whole walk, so the caller never sees a partly written argument
 * list.
 */
#include "script_runner_parameter_string.h"

#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <string_view>

#include "script_runner_limits.h"

namespace script_runner {

namespace {

// Integers of larger magnitude are not exact as script numbers.
constexpr std::uint64_t k_max_exact_integer = std::uint64_t{1} << 53;

// Escaping the dollar sign keeps ${ from starting a substitution: the text ${x} is written as
// \${x} and stays text. Line feeds can stay raw, since a template literal may span lines.
void append_template_literal(std::string& out, const std::string& text) {
  out.push_back('`');
  for (const char c : text) {
    switch (c) {
      case '\\':
      case '`':
      case '$':
        out.push_back('\\');
        out.push_back(c);
        break;
      case '\r':
        out.append("\\r");
        break;
      case '\0':
        // The two-digit form stays correct whatever follows; the shorter \0 would be a syntax
        // error in a template literal when the next character is a digit.
        out.append("\\x00");
        break;
      default:
        out.push_back(c);
    }
  }
  out.push_back('`');
}

// JSON string syntax is also script string syntax once the two line separators, which
// older scripts read as line ends, are escaped too.
void append_json_string(std::string& out, std::string_view text) {
  constexpr char k_hex[] = "0123456789abcdef";
  // These are the UTF-8 bytes of U+2028 and U+2029. They differ in the third byte alone, which is
  // why that byte selects the escape below.
  constexpr std::string_view k_line_separator = "\xE2\x80\xA8";
  constexpr std::string_view k_paragraph_separator = "\xE2\x80\xA9";
  out.push_back('"');
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    // The unsigned copy is needed for the control character test: where char is signed, the bytes
    // of UTF-8 sequences are negative and would pass as smaller than 0x20.
    const auto byte = static_cast<unsigned char>(c);
    const std::string_view rest = text.substr(i);
    if (rest.starts_with(k_line_separator) || rest.starts_with(k_paragraph_separator)) {
      out.append(rest[2] == k_line_separator[2] ? "\\u2028" : "\\u2029");
      // Skips two of the separator's three bytes; the loop's own increment skips the third.
      i += 2;
    } else if (c == '"' || c == '\\') {
      out.push_back('\\');
      out.push_back(c);
    } else if (c == '\n') {
      out.append("\\n");
    } else if (c == '\r') {
      out.append("\\r");
    } else if (c == '\t') {
      out.append("\\t");
    } else if (c == '\b') {
      out.append("\\b");
    } else if (c == '\f') {
      out.append("\\f");
    } else if (byte < 0x20) {
      out.append("\\u00");
      out.push_back(k_hex[byte >> 4]);
      out.push_back(k_hex[byte & 0x0F]);
    } else {
      out.push_back(c);
    }
  }
  out.push_back('"');
}

void append_float(std::string& out, const shcore::Value& value) {
  const double d = value.as_double();
  if (std::isnan(d)) {
    out.append("NaN");
  } else if (std::isinf(d)) {
    out.append(d < 0 ? "-Infinity" : "Infinity");
  } else {
    out.append(value.descr());
  }
}

// Signed and unsigned values are each compared in their own type, so a large unsigned one is not
// misread as negative. 9007199254740992 (2^53) is written plainly, while 9007199254740993 gets the
// n.
void append_integer(std::string& out, const shcore::Value& value) {
  const bool exact = value.get_type() == shcore::Value_type::Integer
                         ? (value.as_int() >= -static_cast<std::int64_t>(k_max_exact_integer) &&
                            value.as_int() <= static_cast<std::int64_t>(k_max_exact_integer))
                         : value.as_uint() <= k_max_exact_integer;
  out.append(value.descr());
  if (!exact) out.push_back('n');
}

// Declared ahead because containers and literals call each other. `nested` is false just for a
// parameter itself and selects the string form.
void append_literal(std::string& out, const shcore::Value& value, bool nested,
                    std::size_t depth);

// `depth` counts the containers already open around this one. Depths 0 to 255 pass, so 256 levels
// are accepted and the next one throws.
void enter_container(std::size_t depth) {
  if (depth >= k_max_nesting_depth) throw std::invalid_argument(k_nested_too_deeply);
}

void append_array(std::string& out, const shcore::Value& value, std::size_t depth) {
  enter_container(depth);
  out.push_back('[');
  bool first = true;
  for (const shcore::Value& element : *value.as_array()) {
    if (!first) out.append(", ");
    first = false;
    append_literal(out, element, true, depth + 1);
  }
  out.push_back(']');
}

void append_map(std::string& out, const shcore::Value& value, std::size_t depth) {
  enter_container(depth);
  out.push_back('{');
  bool first = true;
  for (const auto& [key, member] : *value.as_map()) {
    if (!first) out.append(", ");
    first = false;
    // With a plain quoted key, "__proto__" would set the object's prototype instead of adding a
    // property.
    out.push_back('[');
    append_json_string(out, key);
    out.append("]: ");
    append_literal(out, member, true, depth + 1);
  }
  out.push_back('}');
}

void append_literal(std::string& out, const shcore::Value& value, bool nested,
                    std::size_t depth) {
  switch (value.get_type()) {
    case shcore::Value_type::String:
      if (nested) {
        append_json_string(out, value.get_string());
      } else {
        append_template_literal(out, value.get_string());
      }
      break;
    case shcore::Value_type::Undefined:
    case shcore::Value_type::Null:
    case shcore::Value_type::Bool:
      out.append(value.descr());
      break;
    case shcore::Value_type::Float:
      append_float(out, value);
      break;
    case shcore::Value_type::Integer:
    case shcore::Value_type::UInteger:
      append_integer(out, value);
      break;
    case shcore::Value_type::Array:
      append_array(out, value, depth);
      break;
    case shcore::Value_type::Map:
      append_map(out, value, depth);
      break;
    // These have no literal form. The switch has no default, so a compiler can warn when a new
    // value type is not handled.
    case shcore::Value_type::Binary:
    case shcore::Value_type::ScriptObject:
    case shcore::Value_type::NativeObject:
      throw std::invalid_argument(k_refused_parameter);
  }
}

}  // namespace

std::string script_string_literal(std::string_view text) {
  std::string out;
  append_json_string(out, text);
  return out;
}

// The parameters 1, the text a, and an array of the text b and 2 give 1,`a`,["b", 2].
std::string get_parameter_string(const std::vector<shcore::Value>& parameters) {
  std::string out;
  bool first = true;
  for (const shcore::Value& parameter : parameters) {
    if (!first) out.push_back(',');
    first = false;
    append_literal(out, parameter, false, 0);
  }
  return out;
}

}  // namespace script_runner
