/*
 * Converts values in both directions between the script engine and native code, by asking the
 * engine for a value's kind in a fixed order or by switching on the native type. Each conversion
 * first locks the weak language pointer and holds it until it is done, so the language cannot go
 * away halfway. Scalars are converted directly, while containers and native objects pass through
 * the wrappers that init() creates and dispose() drops. Numbers need the most care, because script
 * BigInts and unsigned 64-bit values reach beyond the signed 64-bit range that the engine's
 * integer calls cover.
 */
#include "polyglot_wrappers/types_polyglot.h"

#include <charconv>
#include <cstdint>
#include <limits>
#include <stdexcept>

#include "languages/polyglot_language.h"
#include "native_wrappers/polyglot_array_wrapper.h"
#include "native_wrappers/polyglot_map_wrapper.h"
#include "native_wrappers/polyglot_object.h"
#include "native_wrappers/polyglot_object_wrapper.h"
#include "utils/polyglot_error.h"
#include "utils/polyglot_text_out.h"
#include "utils/polyglot_utils.h"

namespace shcore::polyglot {

namespace {

constexpr char k_gone_to_native[] = "Unable to convert polyglot value, context is gone!";
constexpr char k_gone_to_script[] = "Unable to convert native value, context is gone!";
constexpr char k_gone_type_name[] = "Unable retrieve typename, context is gone!";
constexpr char k_gone_type_info[] = "Unable to retrieve type name, context is gone!";

using Value_test = poly_status (*)(poly_thread, poly_value, bool*);

bool is(Value_test test, poly_thread thread, poly_value value) {
  bool result = false;
  check_status(thread, test(thread, value, &result));
  return result;
}

// The value's display text, as a script would print it.
std::string display_text(poly_thread thread, poly_value value) {
  std::string text;
  const poly_status status = read_text_out(
      [&](char* buffer, std::size_t size, std::size_t* length) {
        return poly_value_to_string_utf8(thread, value, buffer, size, length);
      },
      &text);
  check_status(thread, status);
  return text;
}

// Getting the display text can itself fail, in which case that error's message takes its place, so
// the caller still gets the invalid_argument about the conversion.
[[noreturn]] void cannot_convert(poly_thread thread, poly_value value) {
  std::string text;
  try {
    text = display_text(thread, value);
  } catch (const std::exception& error) {
    text = error.what();
  }
  throw std::invalid_argument("Cannot convert value to native value: " + text);
}

// The digits of a non-negative integer text (a BigInt's, with or without its "n") when
// they fit 64 bits unsigned.
std::optional<uint64_t> unsigned_integer(std::string_view text) {
  if (text.ends_with('n')) text.remove_suffix(1);
  uint64_t value = 0;
  // For an unsigned type from_chars accepts no minus sign and reports overflow, so "-5" and
  // "18446744073709551616" both give nullopt. The check of the end pointer rejects text with
  // anything after the digits, such as "1.5".
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
    return std::nullopt;
  }
  return value;
}

// A number that is not a 64-bit signed integer: a double, or a BigInt beyond 64 bits.
shcore::Value wide_number(poly_thread thread, poly_value value) {
  double number = 0;
  // The status is compared rather than checked because a refusal is expected here: 2^64-1 needs 64
  // significant bits and a double has 53. Such a value is then read from its decimal text.
  if (poly_value_as_double(thread, value, &number) == poly_ok) return shcore::Value(number);
  if (const auto integer = unsigned_integer(display_text(thread, value))) {
    // uint64_t is unsigned long on some platforms, so the cast keeps the choice of constructor the
    // same everywhere.
    return shcore::Value(static_cast<unsigned long long>(*integer));
  }
  cannot_convert(thread, value);
}

shcore::Value binary_of(poly_thread thread, poly_value value) {
  std::size_t size = 0;
  // The first call passes no buffer and only asks for the size; the second one copies the bytes.
  check_status(thread, poly_value_as_byte_buffer(thread, value, nullptr, 0, &size));
  std::string bytes(size, '\0');
  check_status(thread, poly_value_as_byte_buffer(thread, value, bytes.data(), bytes.size(), &size));
  bytes.resize(size);
  return shcore::Value(std::move(bytes), true);
}

// An unsigned value beyond signed 64 bits, as a script BigInt. Only digits reach the code.
poly_value big_integer(Polyglot_language& language, uint64_t value) {
  // The engine's integer call takes signed 64 bits, so the value is written as a literal and
  // evaluated, for example "18446744073709551615n".
  poly_value result = nullptr;
  check_status(language.thread(),
               language.eval("(internal)", std::to_string(value) + "n", &result));
  return result;
}

}  // namespace

Polyglot_type_bridger::Polyglot_type_bridger(const std::shared_ptr<Polyglot_language>& language)
    : m_language(language) {}

Polyglot_type_bridger::~Polyglot_type_bridger() = default;

// Has to run before an array, map or native object is converted for a script. The two object
// wrappers differ in their flag, and the one made with true serves objects that report themselves
// as indexed.
void Polyglot_type_bridger::init() {
  m_map_wrapper = std::make_shared<Polyglot_map_wrapper>(m_language);
  m_array_wrapper = std::make_shared<Polyglot_array_wrapper>(m_language);
  m_object_wrapper = std::make_shared<Polyglot_object_wrapper>(m_language, false);
  m_iterable_object_wrapper = std::make_shared<Polyglot_object_wrapper>(m_language, true);
}

// From here on arrays, maps and native objects are refused with logic_error, while scalars still
// convert as long as the language exists.
void Polyglot_type_bridger::dispose() {
  m_map_wrapper.reset();
  m_array_wrapper.reset();
  m_object_wrapper.reset();
  m_iterable_object_wrapper.reset();
}

std::shared_ptr<Polyglot_language> Polyglot_type_bridger::language(const char* gone) const {
  auto language = m_language.lock();
  if (!language) throw std::logic_error(gone);
  return language;
}

shcore::Value Polyglot_type_bridger::poly_value_to_native_value(poly_value const& value) const {
  // The temporary shared pointer lives until the end of the full expression, so the language stays
  // alive throughout to_native.
  return to_native(*language(k_gone_to_native), value);
}

std::vector<shcore::Value> Polyglot_type_bridger::convert_args(
    const std::vector<poly_value>& values) const {
  // One lock covers the whole list. If one value cannot be converted, the exception drops those
  // already done and the caller gets none.
  const auto locked = language(k_gone_to_native);
  std::vector<shcore::Value> converted;
  converted.reserve(values.size());
  for (poly_value value : values) converted.push_back(to_native(*locked, value));
  return converted;
}

// The order of the tests decides the result: scalars and buffers first, then the language's own
// objects, then the wrappers' proxies, and last exceptions.
shcore::Value Polyglot_type_bridger::to_native(Polyglot_language& language,
                                               poly_value value) const {
  if (value == nullptr) return {};
  const poly_thread thread = language.thread();
  // The engine's null test is also true for undefined, so the language has to tell the two apart.
  if (is(poly_value_is_null, thread, value)) {
    return language.is_undefined(value) ? shcore::Value() : shcore::Value(nullptr);
  }
  if (is(poly_value_is_string, thread, value)) return shcore::Value(to_string(thread, value));
  if (is(poly_value_is_number, thread, value)) {
    if (is(poly_value_fits_in_int64, thread, value)) {
      return shcore::Value(static_cast<long long>(to_int(thread, value)));
    }
    return wide_number(thread, value);
  }
  if (is(poly_value_is_boolean, thread, value)) return shcore::Value(to_boolean(thread, value));
  if (is(poly_value_is_buffer, thread, value)) return binary_of(thread, value);
  // This comes before the unwrap attempts, so a proxy gets its native data back only if is_object
  // says no to it.
  if (std::string class_name; language.is_object(value, &class_name)) {
    return language.to_native_object(value, class_name);
  }
  if (std::shared_ptr<shcore::Value::Array_type> array;
      Polyglot_array_wrapper::unwrap(thread, value, &array)) {
    return shcore::Value(array);
  }
  if (std::shared_ptr<shcore::Value::Map_type> map;
      Polyglot_map_wrapper::unwrap(thread, value, &map)) {
    return shcore::Value(map);
  }
  if (std::shared_ptr<Object_bridge> object;
      Polyglot_object_wrapper::unwrap(thread, value, &object)) {
    return shcore::Value(object);
  }
  // An exception value is not returned as data but raised again, and leaves as a Polyglot_error.
  if (is(poly_value_is_exception, thread, value)) {
    throw Polyglot_error(thread, poly_value_throw_exception(thread, value));
  }
  cannot_convert(thread, value);
}

poly_value Polyglot_type_bridger::native_value_to_poly_value(const shcore::Value& value) const {
  const auto locked = language(k_gone_to_script);
  Polyglot_language& target = *locked;
  const poly_thread thread = target.thread();
  const poly_context context = target.context();
  const Value_type type = value.get_type();
  // The wrappers go when the language is finalized.
  if ((type == Value_type::Array || type == Value_type::Map || type == Value_type::NativeObject) &&
      !m_map_wrapper) {
    // init() and dispose() treat the four wrappers together, so testing the map wrapper answers
    // for all of them.
    throw std::logic_error(k_gone_to_script);
  }
  switch (type) {
    case Value_type::Undefined:
      return target.undefined();
    case Value_type::Null:
      return poly_null(thread, context);
    case Value_type::Bool:
      return poly_bool(thread, context, value.as_bool());
    case Value_type::String:
      return poly_string(thread, context, value.get_string());
    case Value_type::Integer:
      return poly_int(thread, context, value.as_int());
    case Value_type::UInteger: {
      const uint64_t unsigned_value = value.as_uint();
      // 9223372036854775807 still fits a signed integer. One more would turn negative in the cast,
      // so it goes to big_integer instead.
      if (unsigned_value <= static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) {
        return poly_int(thread, context, static_cast<int64_t>(unsigned_value));
      }
      return big_integer(target, unsigned_value);
    }
    case Value_type::Float:
      return poly_double(thread, context, value.as_double());
    case Value_type::ScriptObject: {
      const auto object = value.as_object();
      // A script object's handle is passed on as it is, which is valid only in the context it came
      // from.
      if (!object->belongs_to(&target)) {
        throw std::invalid_argument("Script object belongs to another context");
      }
      return object->get();
    }
    case Value_type::NativeObject: {
      const auto object = value.as_object_bridge();
      // The language may have a script counterpart of its own for the object; only when it returns
      // null is the object wrapped as a proxy.
      if (poly_value converted = target.from_native_object(object)) return converted;
      return (object->is_indexed() ? m_iterable_object_wrapper : m_object_wrapper)->wrap(object);
    }
    case Value_type::Array:
      return m_array_wrapper->wrap(value.as_array());
    case Value_type::Map:
      return m_map_wrapper->wrap(value.as_map());
    case Value_type::Binary:
      return target.array_buffer(value.get_string());
  }
  throw std::invalid_argument("Cannot convert native value to script value: unknown kind");
}

std::string Polyglot_type_bridger::type_name(poly_value value) const {
  // A null handle is answered without the language, so this works even after the language is gone.
  if (value == nullptr) return "Undefined";
  const auto locked = language(k_gone_type_name);
  const poly_thread thread = locked->thread();
  if (is(poly_value_is_null, thread, value)) {
    return locked->is_undefined(value) ? "Undefined" : "Null";
  }
  if (is(poly_value_is_string, thread, value)) return "String";
  if (is(poly_value_is_number, thread, value)) {
    // A BigInt beyond signed 64 bits is a "Number" here, even where to_native makes it a UInteger.
    return is(poly_value_fits_in_int64, thread, value) ? "Integer" : "Number";
  }
  if (is(poly_value_is_boolean, thread, value)) return "Bool";
  // The class name is asked for before the executable test, so a callable object with a class name
  // is not reported as "Function".
  if (std::string class_name; locked->is_object(value, &class_name)) return class_name;
  if (is_executable(thread, value)) return "Function";
  return "";
}

poly_value Polyglot_type_bridger::type_info(poly_value value) const {
  const auto locked = language(k_gone_type_info);
  const std::string name = type_name(value);
  return name.empty() ? nullptr : locked->poly_string(name);
}

}  // namespace shcore::polyglot
