// The description, representation and JSON forms of a Value.

#include "script_runner_value.h"

#include <memory>
#include <stdexcept>

#include "native_wrappers/polyglot_object.h"
#include "utils/qn_gcvt.h"
#include "utils/utils_encoding.h"
#include "utils/utils_json.h"
#include "utils/utils_string.h"

namespace shcore {

namespace {

// The width limit given to qn_gcvt for a Float; the buffer in append_descr is one char larger, for
// the terminating null.
constexpr int k_descr_double_width = 31;

// Four spaces per level. The level must not be negative: the cast would turn -1 into a huge count,
// so callers test it first.
void append_spaces(std::string& out, int indent) {
  out.append(static_cast<std::size_t>(indent) * 4, ' ');
}

// Works byte by byte, so the output is plain ASCII: a newline becomes \x0a and the two UTF-8 bytes
// C3 A9 become \xc3\xa9. Two hex digits are written even for small values, because parse_string
// reads exactly two after \x.
void append_repr_string(std::string& out, const std::string& text) {
  constexpr char k_hex[] = "0123456789abcdef";
  out.push_back('"');
  for (const char c : text) {
    // Where char is signed, a byte from 0x80 up is negative, and the shift below would give a
    // negative index into k_hex.
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte > 0x7E) {
      out.append("\\x");
      out.push_back(k_hex[byte >> 4]);
      out.push_back(k_hex[byte & 0x0F]);
    } else if (c == '\\' || c == '\'' || c == '"') {
      out.push_back('\\');
      out.push_back(c);
    } else {
      out.push_back(c);
    }
  }
  out.push_back('"');
}

// The container or object behind a pointer alternative, which the constructors never
// leave empty.
template <typename T>
const T& checked(const std::shared_ptr<T>& pointer, const char* what) {
  if (!pointer) throw std::runtime_error(std::string("Invalid ") + what + " value encountered");
  return *pointer;
}

}  // namespace

std::string Value::descr(bool pprint) const {
  std::string out;
  append_descr(out, pprint ? 0 : -1, '\0');
  return out;
}

// An indent of -1 keeps the whole tree on one line and is handed down unchanged; otherwise it is
// the level of the line this value starts on, and members go one level deeper. A quote of '\0'
// leaves a string bare, but members always get '"'. So an array of 1 and "a" gives [1, "a"] at -1,
// and at 0 puts each element on its own line behind four spaces.
std::string& Value::append_descr(std::string& out, int indent, char quote) const {
  const bool indented = indent >= 0;
  const char* nl = indented ? "\n" : "";
  const int child_indent = indented ? indent + 1 : -1;
  switch (get_type()) {
    case Value_type::Undefined:
      out.append("undefined");
      break;
    case Value_type::Null:
      out.append("null");
      break;
    case Value_type::Bool:
      out.append(as_bool() ? "true" : "false");
      break;
    case Value_type::String:
      out.append(quote == '\0' ? get_string() : quote_string(get_string(), quote));
      break;
    case Value_type::Binary:
      out.append(string_to_hex(get_string(), true));
      break;
    case Value_type::Integer:
    case Value_type::UInteger:
      out.append(as_string());
      break;
    case Value_type::Float: {
      char text[k_descr_double_width + 1];
      // qn_gcvt fills the buffer and returns the text length, which append takes as its count.
      out.append(text,
                 qn_gcvt(as_double(), QN_GCVT_ARG_DOUBLE, k_descr_double_width, text, nullptr));
      break;
    }
    case Value_type::ScriptObject: {
      out.append("<").append(checked(as_object(), "object").class_name()).append(">");
      break;
    }
    case Value_type::NativeObject:
      break;
    case Value_type::Array: {
      // The pointer returned by as_array is gone after this statement; the reference stays valid
      // because this value holds its own share of the array.
      const Array_type& array = checked(as_array(), "array");
      out.append("[");
      bool first = true;
      for (const Value& element : array) {
        if (!first) out.append(", ");
        first = false;
        out.append(nl);
        if (indented) append_spaces(out, indent + 1);
        element.append_descr(out, child_indent, '"');
      }
      // An empty array stays [] even when indenting. The inner test keeps -1 away from
      // append_spaces, and level 0 needs no spaces before the bracket.
      if (!array.empty()) {
        out.append(nl);
        if (indent > 0) append_spaces(out, indent);
      }
      out.append("]");
      break;
    }
    case Value_type::Map: {
      const Map_type& map = checked(as_map(), "map");
      out.append("{");
      // The line break comes before the first member here and after each comma in the loop, which
      // gives the same layout as for arrays.
      if (!map.empty()) out.append(nl);
      bool first = true;
      for (const auto& [key, member] : map) {
        if (!first) out.append(", ").append(nl);
        first = false;
        if (indented) append_spaces(out, indent + 1);
        out.append(quote_string(key, '"')).append(": ");
        member.append_descr(out, child_indent, '"');
      }
      if (!map.empty()) {
        out.append(nl);
        if (indent > 0) append_spaces(out, indent);
      }
      out.append("}");
      break;
    }
  }
  return out;
}

std::string Value::repr() const {
  std::string out;
  append_repr(out);
  return out;
}

std::string& Value::append_repr(std::string& out) const {
  switch (get_type()) {
    case Value_type::Undefined:
    case Value_type::Null:
    case Value_type::Bool:
    case Value_type::Binary:
    case Value_type::Integer:
    case Value_type::UInteger:
      // The defaults mean one line and no quote, and none of these kinds looks at the quote.
      append_descr(out);
      break;
    case Value_type::String:
      append_repr_string(out, get_string());
      break;
    // Shorter than the description, which goes through qn_gcvt: 0.12345678 becomes 0.123457 here.
    case Value_type::Float:
      // Six significant digits, as "%g" writes them.
      out.append(as_string());
      break;
    case Value_type::ScriptObject:
    case Value_type::NativeObject:
      break;
    case Value_type::Array: {
      const Array_type& array = checked(as_array(), "array");
      out.append("[");
      bool first = true;
      for (const Value& element : array) {
        if (!first) out.append(", ");
        first = false;
        element.append_repr(out);
      }
      out.append("]");
      break;
    }
    case Value_type::Map: {
      const Map_type& map = checked(as_map(), "map");
      out.append("{");
      bool first = true;
      for (const auto& [key, member] : map) {
        if (!first) out.append(", ");
        first = false;
        // Keys get the same byte escapes as string values, unlike in append_descr, which passes
        // them to quote_string.
        append_repr_string(out, key);
        out.append(": ");
        member.append_repr(out);
      }
      out.append("}");
      break;
    }
  }
  return out;
}

std::string Value::json(bool pretty) const {
  JSON_dumper dumper(pretty, 0);
  dumper.append_value(*this);
  return dumper.str();
}

}  // namespace shcore
