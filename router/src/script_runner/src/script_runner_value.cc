/*
 * Implements a value that holds one of twelve kinds, and the rules for reading it as another kind.
 * The constructors pick the kind, and null pointers become Null. The scalar readers switch on the
 * kind held and convert by their own rules, while the readers of strings by reference, objects and
 * containers ask the convertibility table through check_type. Failures are Type_errors that tell a
 * wrong kind from a number out of range. The map getters for numbers and booleans join both ways:
 * a default for an absent key, else the table and then the scalar reader.
 */
#include "script_runner_value.h"

#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <locale>
#include <sstream>
#include <utility>

#include "utils/utils_encoding.h"
#include "utils/utils_string.h"

namespace shcore {

namespace {

// Sizes both tables below and bounds is_known_kind, so a new kind needs an entry in each table as
// well.
constexpr int k_kind_count = 12;

// Kind of each variant alternative, by alternative index.
constexpr std::array<Value_type, k_kind_count> k_kind_of_alternative = {
    Value_type::Undefined,    Value_type::Null,         Value_type::Bool,     Value_type::String,
    Value_type::Binary,       Value_type::Integer,      Value_type::UInteger, Value_type::Float,
    Value_type::ScriptObject, Value_type::NativeObject, Value_type::Array,    Value_type::Map,
};

// Whether a value of the row's kind may be read as the column's kind.
constexpr bool kTypeConvertible[k_kind_count][k_kind_count] = {
    // Und    Null   Bool   Str    Int    UInt   Float  SObj   NObj   Array  Map    Binary
    {true, false, false, false, false, false, false, false, false, false, false, false},
    {true, true, false, false, false, false, false, true, true, true, true, false},
    {true, false, true, false, true, true, true, false, false, false, false, false},
    {true, false, true, true, true, true, true, false, false, false, false, true},
    {true, false, true, false, true, true, true, false, false, false, false, false},
    {true, false, true, false, true, true, true, false, false, false, false, false},
    {true, false, true, false, true, true, true, false, false, false, false, false},
    {true, false, false, false, false, false, false, true, false, false, false, false},
    {true, false, false, false, false, false, false, false, true, false, false, false},
    {true, false, false, false, false, false, false, false, false, true, false, false},
    {true, false, false, false, false, false, false, false, false, false, true, false},
    {true, false, false, true, false, false, false, false, false, false, false, true},
};

// Above this bound neighbouring doubles are at least 2 apart, so 9007199254740993 has no double of
// its own. Conversions between integers and floats stop here.
constexpr double k_max_exact_integer = 9007199254740992.0;  // 2^53
constexpr double k_two_to_63 = 9223372036854775808.0;
constexpr double k_two_to_64 = 18446744073709551616.0;

// Guards the table lookup, since an enum can carry a number outside its named values.
bool is_known_kind(Value_type type) {
  const int kind = static_cast<int>(type);
  return kind >= 0 && kind < k_kind_count;
}

// Stream extraction in the classic locale, so that the process locale cannot change what
// a text means; the whole text must be consumed.
template <typename T>
bool extract_whole(const std::string& text, T* result) {
  std::istringstream stream(text);
  stream.imbue(std::locale::classic());
  stream >> *result;
  // The fail test must come first, because get sets the fail bit itself at the end of the text.
  // "1.5" passes; "1.5x" and "1.5 " have a character left and fail.
  return !stream.fail() && stream.get() == std::char_traits<char>::eof();
}

// Stricter than extract_whole, as from_chars takes no leading space or plus sign. "12" gives 12,
// while "", "12a", " 12" and a number too large for T fail.
template <typename T>
bool parse_whole(const std::string& text, T* result) {
  const char* end = text.data() + text.size();
  const auto [ptr, error] = std::from_chars(text.data(), end, *result);
  return error == std::errc() && ptr == end;
}

// The six-significant-digit "%g" form, without the process locale.
std::string format_general(double value) {
  // A long result such as -1.23457e-308 takes 13 characters, so the buffer has room to spare.
  // to_chars writes no terminator, hence the end pointer below.
  std::array<char, 32> text;
  const auto result =
      std::to_chars(text.data(), text.data() + text.size(), value, std::chars_format::general, 6);
  return std::string(text.data(), result.ptr);
}

bool integer_equals_float(std::int64_t i, double d) {
  // Casting a double outside the int64 range (or NaN) is undefined, so check first.
  if (!(d >= -k_two_to_63 && d < k_two_to_63) || std::trunc(d) != d) return false;
  // Compared as integers because the other direction would round: 9007199254740993 turned into a
  // double equals 9007199254740992.0, yet the two numbers differ.
  return static_cast<std::int64_t>(d) == i;
}

bool uinteger_equals_float(std::uint64_t u, double d) {
  // The bounds also shut out NaN, and 2^64 itself is excluded because no uint64 equals it. 5.0 can
  // match 5, whereas 5.5 and -1.0 match nothing.
  if (!(d >= 0.0 && d < k_two_to_64) || std::trunc(d) != d) return false;
  return static_cast<std::uint64_t>(d) == u;
}

}  // namespace

// The two object kinds, and numbers outside the enum, give an empty text. Without a default label
// the compiler can point out a kind that was added but not handled.
std::string type_name(Value_type type) {
  switch (type) {
    case Value_type::Undefined:
      return "Undefined";
    case Value_type::Null:
      return "Null";
    case Value_type::Bool:
      return "Bool";
    case Value_type::String:
      return "String";
    case Value_type::Integer:
      return "Integer";
    case Value_type::UInteger:
      return "UInteger";
    case Value_type::Float:
      return "Float";
    case Value_type::Array:
      return "Array";
    case Value_type::Map:
      return "Map";
    case Value_type::Binary:
      return "Binary";
    case Value_type::ScriptObject:
    case Value_type::NativeObject:
      break;
  }
  return {};
}

// Names the kinds with an article, so that the text reads inside a sentence; the object kinds give
// an empty text here too.
std::string type_description(Value_type type) {
  switch (type) {
    case Value_type::Undefined:
      return "an undefined";
    case Value_type::Null:
      return "a null";
    case Value_type::Bool:
      return "a bool";
    case Value_type::String:
      return "a string";
    case Value_type::Integer:
      return "an integer";
    case Value_type::UInteger:
      return "an unsigned integer";
    case Value_type::Float:
      return "a float";
    case Value_type::Array:
      return "an array";
    case Value_type::Map:
      return "a map";
    case Value_type::Binary:
      return "a binary string";
    case Value_type::ScriptObject:
    case Value_type::NativeObject:
      break;
  }
  return {};
}

// Answers for the kinds alone, not the content: String to Integer is allowed, though as_int still
// throws for "abc". Null converts to the object, array and map kinds, which is why their readers
// can return a null pointer. Integer to String is refused, although as_string writes numbers.
bool is_compatible_type(Value_type from, Value_type to) {
  return is_known_kind(from) && is_known_kind(to) &&
         kTypeConvertible[static_cast<int>(from)][static_cast<int>(to)];
}

// For a kind that cannot be read as the wanted one, and for a text that does not parse.
Type_error type_conversion_error(Value_type from, Value_type to) {
  return Type_error("Invalid typecast: " + type_name(to) + " expected, but value is " +
                    type_name(from));
}

// For a number whose kind is convertible but whose amount does not fit, such as UInteger
// 9223372036854775808 read as Integer.
Type_error type_range_error(Value_type from, Value_type to) {
  return Type_error("Invalid typecast: " + type_name(to) + " expected, but " + type_name(from) +
                    " value is out of range");
}

Value::Value(float f) {
  // The float's shortest decimal text keeps every digit that the float holds and no more.
  std::array<char, 32> text;
  // 0.1f becomes "0.1" and then the double 0.1, where a direct cast would give
  // 0.10000000149011612.
  const auto written = std::to_chars(text.data(), text.data() + text.size(), f);
  double d = 0.0;
  std::from_chars(text.data(), written.ptr, d);
  m_value.emplace<double>(d);
}

// The flag sets the kind, not the bytes, and the kind decides later reads: the String "12" can be
// read as a number, the same bytes as Binary cannot.
Value::Value(const std::string& s, bool binary) {
  if (binary) {
    m_value.emplace<binary_string>(s);
  } else {
    m_value.emplace<std::string>(s);
  }
}

Value::Value(std::string&& s, bool binary) {
  if (binary) {
    m_value.emplace<binary_string>(std::move(s));
  } else {
    m_value.emplace<std::string>(std::move(s));
  }
}

// An empty view gives an empty string even when its data pointer is null, unlike the pointer
// constructors below, which give Null.
Value::Value(std::string_view s, bool binary) : Value(std::string(s), binary) {}

// The length of a null pointer is taken as 0 because measuring it would read through the pointer;
// the constructor below then stores Null.
Value::Value(const char* s, bool binary)
    : Value(s, s == nullptr ? 0 : std::char_traits<char>::length(s), binary) {}

// The length rules, not a terminator, so zero bytes inside the data are kept.
Value::Value(const char* s, std::size_t length, bool binary) {
  if (s == nullptr) {
    m_value.emplace<null_value>();
  } else if (binary) {
    m_value.emplace<binary_string>(std::string(s, length));
  } else {
    m_value.emplace<std::string>(s, length);
  }
}

Value::Value(std::wstring_view s)
    : m_value(std::in_place_type<std::string>, wide_to_utf8(s.data(), s.size())) {}

Value::Value(const wchar_t* s) {
  if (s == nullptr) {
    m_value.emplace<null_value>();
  } else {
    m_value.emplace<std::string>(wide_to_utf8(s));
  }
}

// An empty reference is stored as Null, here and in the three constructors below, so a value they
// give an object or container kind has something to point to.
Value::Value(Object_ref object) {
  if (object) {
    m_value.emplace<Object_ref>(std::move(object));
  } else {
    m_value.emplace<null_value>();
  }
}

Value::Value(Object_bridge_ref object) {
  if (object) {
    m_value.emplace<Object_bridge_ref>(std::move(object));
  } else {
    m_value.emplace<null_value>();
  }
}

Value::Value(Array_type_ref array) {
  if (array) {
    m_value.emplace<Array_type_ref>(std::move(array));
  } else {
    m_value.emplace<null_value>();
  }
}

Value::Value(Map_type_ref map) {
  if (map) {
    m_value.emplace<Map_type_ref>(std::move(map));
  } else {
    m_value.emplace<null_value>();
  }
}

Value_type Value::get_type() const {
  // A change of alternative that threw can leave the variant holding nothing; its index would then
  // lie outside the table.
  if (m_value.valueless_by_exception()) throw std::bad_variant_access();
  return k_kind_of_alternative[m_value.index()];
}

void Value::check_type(Value_type type) const {
  const Value_type kind = get_type();
  if (!is_compatible_type(kind, type)) throw type_conversion_error(kind, type);
}

bool Value::as_bool() const {
  const Value_type kind = get_type();
  switch (kind) {
    case Value_type::Bool:
      return std::get<bool>(m_value);
    case Value_type::Integer:
      return std::get<std::int64_t>(m_value) != 0;
    case Value_type::UInteger:
      return std::get<std::uint64_t>(m_value) != 0;
    case Value_type::Float:
      // NaN differs from zero and so reads as true.
      return std::get<double>(m_value) != 0.0;
    case Value_type::String: {
      const std::string& text = std::get<std::string>(m_value);
      if (str_caseeq(text, "true")) return true;
      if (str_caseeq(text, "false")) return false;
      bool result = false;
      // Without boolalpha the stream takes 1 and 0 as booleans, and "2" fails. The minus test
      // keeps out "-0", which extraction would read as 0.
      if (!text.empty() && text.front() != '-' && extract_whole(text, &result)) return result;
      throw type_conversion_error(Value_type::String, Value_type::Bool);
    }
    default:
      throw type_conversion_error(kind, Value_type::Bool);
  }
}

std::int64_t Value::as_int() const {
  const Value_type kind = get_type();
  switch (kind) {
    case Value_type::Integer:
      return std::get<std::int64_t>(m_value);
    case Value_type::Bool:
      return std::get<bool>(m_value) ? 1 : 0;
    case Value_type::UInteger: {
      const std::uint64_t u = std::get<std::uint64_t>(m_value);
      // 9223372036854775807 still fits; one more would turn negative in the cast.
      if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
        throw type_range_error(kind, Value_type::Integer);
      }
      return static_cast<std::int64_t>(u);
    }
    case Value_type::Float: {
      const double d = std::get<double>(m_value);
      // The range test sits inside a negation so that NaN, for which it is false, is refused. 3.0
      // gives 3; 3.5 throws, and so does 1e16, which is whole but past 2^53.
      if (!(d >= -k_max_exact_integer && d <= k_max_exact_integer) || std::trunc(d) != d) {
        throw type_range_error(kind, Value_type::Integer);
      }
      return static_cast<std::int64_t>(d);
    }
    case Value_type::String: {
      std::int64_t result = 0;
      if (parse_whole(std::get<std::string>(m_value), &result)) return result;
      throw type_conversion_error(Value_type::String, Value_type::Integer);
    }
    default:
      throw type_conversion_error(kind, Value_type::Integer);
  }
}

std::uint64_t Value::as_uint() const {
  const Value_type kind = get_type();
  switch (kind) {
    case Value_type::UInteger:
      return std::get<std::uint64_t>(m_value);
    case Value_type::Bool:
      return std::get<bool>(m_value) ? 1 : 0;
    case Value_type::Integer: {
      const std::int64_t i = std::get<std::int64_t>(m_value);
      // The cast would turn -1 into 18446744073709551615.
      if (i < 0) throw type_range_error(kind, Value_type::UInteger);
      return static_cast<std::uint64_t>(i);
    }
    case Value_type::Float: {
      const double d = std::get<double>(m_value);
      // The rule of as_int with zero as the lower end: -0.0 gives 0, -1.0 throws.
      if (!(d >= 0.0 && d <= k_max_exact_integer) || std::trunc(d) != d) {
        throw type_range_error(kind, Value_type::UInteger);
      }
      return static_cast<std::uint64_t>(d);
    }
    case Value_type::String: {
      std::uint64_t result = 0;
      if (parse_whole(std::get<std::string>(m_value), &result)) return result;
      throw type_conversion_error(Value_type::String, Value_type::UInteger);
    }
    default:
      throw type_conversion_error(kind, Value_type::UInteger);
  }
}

double Value::as_double() const {
  const Value_type kind = get_type();
  switch (kind) {
    case Value_type::Float:
      return std::get<double>(m_value);
    case Value_type::Bool:
      return std::get<bool>(m_value) ? 1.0 : 0.0;
    case Value_type::Integer: {
      const std::int64_t i = std::get<std::int64_t>(m_value);
      constexpr auto limit = static_cast<std::int64_t>(k_max_exact_integer);
      // The whole range past 2^53 is refused, even numbers that a double could hold, such as
      // 9007199254740994, so the cast below is exact.
      if (i < -limit || i > limit) throw type_range_error(kind, Value_type::Float);
      return static_cast<double>(i);
    }
    case Value_type::UInteger: {
      const std::uint64_t u = std::get<std::uint64_t>(m_value);
      if (u > static_cast<std::uint64_t>(k_max_exact_integer)) {
        throw type_range_error(kind, Value_type::Float);
      }
      return static_cast<double>(u);
    }
    case Value_type::String: {
      double result = 0.0;
      // The decimal mark is a point whatever the process locale: "1.5" gives 1.5, and "1,5" throws
      // because ",5" is left over.
      if (extract_whole(std::get<std::string>(m_value), &result)) return result;
      throw type_conversion_error(Value_type::String, Value_type::Float);
    }
    default:
      throw type_conversion_error(kind, Value_type::Float);
  }
}

std::string Value::as_string() const {
  const Value_type kind = get_type();
  switch (kind) {
    case Value_type::String:
    case Value_type::Binary:
      return get_string();
    case Value_type::Bool:
      return std::get<bool>(m_value) ? "true" : "false";
    case Value_type::Integer:
      return lexical_cast(std::get<std::int64_t>(m_value));
    case Value_type::UInteger:
      return lexical_cast(std::get<std::uint64_t>(m_value));
    case Value_type::Float:
      // Six digits may not read back to the same number: 1234567.0 gives "1.23457e+06".
      return format_general(std::get<double>(m_value));
    default:
      throw type_conversion_error(kind, Value_type::String);
  }
}

std::wstring Value::as_wstring() const { return utf8_to_wide(as_string()); }

// A Null value passes the check without holding an object and gives a null pointer; the bridge,
// array and map readers below do the same.
Value::Object_ref Value::as_object() const {
  check_type(Value_type::ScriptObject);
  if (const auto* object = std::get_if<Object_ref>(&m_value)) return *object;
  return nullptr;
}

Value::Object_bridge_ref Value::as_object_bridge() const {
  check_type(Value_type::NativeObject);
  if (const auto* object = std::get_if<Object_bridge_ref>(&m_value)) return *object;
  return nullptr;
}

Value::Array_type_ref Value::as_array() const {
  check_type(Value_type::Array);
  if (const auto* array = std::get_if<Array_type_ref>(&m_value)) return *array;
  return nullptr;
}

// The caller shares the map with the value, so a change made through the result shows in the
// value.
Value::Map_type_ref Value::as_map() const {
  check_type(Value_type::Map);
  if (const auto* map = std::get_if<Map_type_ref>(&m_value)) return *map;
  return nullptr;
}

// Returns a reference into this value, valid until the value is changed or destroyed. It takes
// String and Binary alone; a number throws here, whereas as_string writes it out.
const std::string& Value::get_string() const {
  check_type(Value_type::String);
  if (const auto* binary = std::get_if<binary_string>(&m_value)) return *binary;
  return std::get<std::string>(m_value);
}

// Equality is not transitive across kinds: true equals both Integer 1 and UInteger 1, but those
// two are unequal. A String and a Binary with the same bytes also differ, because their kinds do.
bool Value::operator==(const Value& other) const {
  const Value_type kind = get_type();
  const Value_type other_kind = other.get_type();
  if (kind == other_kind) {
    switch (kind) {
      case Value_type::Undefined:
      case Value_type::Null:
        return true;
      case Value_type::Bool:
        return std::get<bool>(m_value) == std::get<bool>(other.m_value);
      case Value_type::String:
      case Value_type::Binary:
        return get_string() == other.get_string();
      case Value_type::Integer:
        return std::get<std::int64_t>(m_value) == std::get<std::int64_t>(other.m_value);
      case Value_type::UInteger:
        return std::get<std::uint64_t>(m_value) == std::get<std::uint64_t>(other.m_value);
      case Value_type::Float:
        return std::get<double>(m_value) == std::get<double>(other.m_value);
      case Value_type::ScriptObject:
      case Value_type::NativeObject:
        return false;
      case Value_type::Array: {
        const auto& a = std::get<Array_type_ref>(m_value);
        const auto& b = std::get<Array_type_ref>(other.m_value);
        // Two empty references are equal, while an empty and a set one are not. The test also
        // keeps the next line from reading through a null pointer.
        if (!a || !b) return !a && !b;
        return *a == *b;
      }
      case Value_type::Map: {
        const auto& a = std::get<Map_type_ref>(m_value);
        const auto& b = std::get<Map_type_ref>(other.m_value);
        if (!a || !b) return !a && !b;
        // The casts select the comparison of the underlying map type.
        return static_cast<const Map_type::map&>(*a) == static_cast<const Map_type::map&>(*b);
      }
    }
    return false;
  }

  // Mixed kinds: only booleans and numbers cross, and not Integer with UInteger.
  const auto mixed = [](const Value& x, Value_type x_kind, const Value& y, Value_type y_kind,
                        bool* result) {
    // The lambda returns whether it knows this pair of kinds and puts the answer in result. It
    // looks for Bool on the left or Float on the right, so each pair is handled in one order.
    if (x_kind == Value_type::Bool) {
      const bool b = std::get<bool>(x.m_value);
      switch (y_kind) {
        case Value_type::Integer:
          *result = std::get<std::int64_t>(y.m_value) == (b ? 1 : 0);
          return true;
        case Value_type::UInteger:
          *result = std::get<std::uint64_t>(y.m_value) == (b ? 1U : 0U);
          return true;
        case Value_type::Float:
          *result = std::get<double>(y.m_value) == (b ? 1.0 : 0.0);
          return true;
        default:
          return false;
      }
    }
    if (y_kind == Value_type::Float) {
      const double d = std::get<double>(y.m_value);
      if (x_kind == Value_type::Integer) {
        *result = integer_equals_float(std::get<std::int64_t>(x.m_value), d);
        return true;
      }
      if (x_kind == Value_type::UInteger) {
        *result = uinteger_equals_float(std::get<std::uint64_t>(x.m_value), d);
        return true;
      }
    }
    return false;
  };
  bool result = false;
  if (mixed(*this, kind, other, other_kind, &result)) return result;
  // The swapped try covers the other order: Float 3.0 against Integer 3 is unknown to the first
  // call and is found here as Integer against Float.
  if (mixed(other, other_kind, *this, kind, &result)) return result;
  return false;
}

// Undefined stands for an absent key as well as for a stored Undefined value, so the result does
// not tell them apart.
Value_type Value::Map_type::get_type(std::string_view key) const {
  const auto it = find(key);
  return it == end() ? Value_type::Undefined : it->second.get_type();
}

// A present value must be String or Binary; a stored number throws and is not turned into text.
std::string Value::Map_type::get_string(std::string_view key,
                                        const std::string& default_value) const {
  const auto it = find(key);
  return it == end() ? default_value : it->second.get_string();
}

// The default is for an absent key. A stored Null does not fall back to it but throws, here and in
// the number getters below.
bool Value::Map_type::get_bool(std::string_view key, bool default_value) const {
  const auto it = find(key);
  if (it == end()) return default_value;
  it->second.check_type(Value_type::Bool);
  return it->second.as_bool();
}

std::int64_t Value::Map_type::get_int(std::string_view key, std::int64_t default_value) const {
  const auto it = find(key);
  if (it == end()) return default_value;
  // The table lets String and Float through, and as_int then judges the content: "42" gives 42,
  // while 2.5 throws a range error.
  it->second.check_type(Value_type::Integer);
  return it->second.as_int();
}

std::uint64_t Value::Map_type::get_uint(std::string_view key, std::uint64_t default_value) const {
  const auto it = find(key);
  if (it == end()) return default_value;
  // A stored Integer -1 passes this check by its kind and throws in as_uint.
  it->second.check_type(Value_type::UInteger);
  return it->second.as_uint();
}

double Value::Map_type::get_double(std::string_view key, double default_value) const {
  const auto it = find(key);
  if (it == end()) return default_value;
  // An Integer passes here too, but as_double refuses it beyond 2^53 in either direction.
  it->second.check_type(Value_type::Float);
  return it->second.as_double();
}

// Merging {b: 3, c: 4} into {a: 1, b: 2} gives {a: 1, b: 3, c: 4} with overwrite and {a: 1, b: 2,
// c: 4} without. The source is left as it was.
void Value::Map_type::merge_contents(const Map_type_ref& source, bool overwrite) {
  if (!source) throw std::invalid_argument("merge_contents: the source map is empty");
  for (const auto& [key, value] : *source) {
    if (overwrite) {
      insert_or_assign(key, value);
    } else {
      // For a key already present emplace changes nothing, which is what keeps the existing value.
      emplace(key, value);
    }
  }
}

Value::Map_type_ref make_dict() { return std::make_shared<Value::Map_type>(); }

}  // namespace shcore
