// Kind tests and strict conversions of script values.
#include <cmath>
#include <limits>
#include <optional>

#include "script_engine/platform/failure.h"
#include "script_engine/platform/v8_context_state.h"

namespace scriptrunner::platform {
namespace {

// As a double, 2^63 is exact, while the largest int64_t, 2^63 - 1, is not: it would round up to
// 2^63. Range checks therefore compare against this bound.
constexpr double kTwoTo63 = 9223372036854775808.0;
// Up to this magnitude every integer has its own double. 2^53 + 1 is the first that has none.
constexpr int64_t kLargestExactDouble = int64_t{1} << 53;
// The same limit for float: 2^24 + 1 is the first integer that a float cannot hold.
constexpr int64_t kLargestExactFloat = int64_t{1} << 24;

// The value as a 64-bit integer when it is one exactly: an integral, finite number other than
// -0 in range, or a BigInt in range.
std::optional<int64_t> exact_integer(v8::Local<v8::Value> value) {
  if (value->IsNumber()) {
    const double number = value.As<v8::Number>()->Value();
    // NaN and the infinities stop here, as does 1.5, which truncates to 1. 1.0 passes, because
    // scripts do not tell it apart from 1.
    if (!std::isfinite(number) || std::trunc(number) != number) return std::nullopt;
    // -0 compares equal to 0, so only the sign bit reveals it. An integer would lose that sign.
    if (number == 0 && std::signbit(number)) return std::nullopt;
    // The bounds differ on purpose: -2^63 is an int64_t and 2^63 is not. The test must precede the
    // cast, which is undefined for a double out of range.
    if (number < -kTwoTo63 || number >= kTwoTo63) return std::nullopt;
    return static_cast<int64_t>(number);
  }
  if (value->IsBigInt()) {
    bool lossless = false;
    // A BigInt beyond 64 bits comes back wrapped, with lossless false, and must not be used.
    const int64_t integer = value.As<v8::BigInt>()->Int64Value(&lossless);
    if (lossless) return integer;
  }
  return std::nullopt;
}

// Both bounds are inclusive. A value that is no exact integer gives nullopt just like one out of
// range.
std::optional<int64_t> integer_in(v8::Local<v8::Value> value, int64_t lowest, int64_t highest) {
  const std::optional<int64_t> integer = exact_integer(value);
  if (integer && *integer >= lowest && *integer <= highest) return integer;
  return std::nullopt;
}

// The value as a double when it is one exactly (BigInts only up to 2^53).
std::optional<double> exact_double(v8::Local<v8::Value> value) {
  // Any Number passes unchanged, NaN, the infinities and -0 included.
  if (value->IsNumber()) return value.As<v8::Number>()->Value();
  if (value->IsBigInt()) {
    if (auto integer = integer_in(value, -kLargestExactDouble, kLargestExactDouble)) {
      return static_cast<double>(*integer);
    }
  }
  return std::nullopt;
}

std::optional<float> exact_float(v8::Local<v8::Value> value) {
  if (value->IsNumber()) {
    const double number = value.As<v8::Number>()->Value();
    // Checked before the narrowing, which is undefined for a finite double beyond float's range.
    // Infinities skip the test and narrow to float infinities.
    if (std::isfinite(number) && std::fabs(number) > std::numeric_limits<float>::max()) {
      return std::nullopt;
    }
    const auto narrowed = static_cast<float>(number);
    // Widening back shows whether digits were lost: 0.5 survives, 0.1 does not. NaN never equals
    // itself, so it needs its own test.
    if (std::isnan(number) || static_cast<double>(narrowed) == number) return narrowed;
    return std::nullopt;
  }
  if (auto integer = integer_in(value, -kLargestExactFloat, kLargestExactFloat)) {
    return static_cast<float>(*integer);
  }
  return std::nullopt;
}

// Does not return, which lets convert() dereference its optional right after the check.
[[noreturn]] void cannot_convert(const ContextEntry& entry, v8::Local<v8::Value> value,
                                 std::string_view type) {
  fail(FailureKind::kClassCast, "Cannot convert '" + display_text(entry.context(), value) +
                                    "' to " + std::string(type) + ".");
}

// Runs `test` on the value inside its context.
template <class Test>
bool test_value(const ScriptValue& value, Test&& test) {
  return in_value_context(
      value, [&](ContextEntry&, v8::Local<v8::Value> local, auto&) { return test(local); });
}

// Converts with `exact`, failing with the type's name when the value does not fit.
template <class T, class Exact>
T convert(const ScriptValue& value, std::string_view type, Exact&& exact) {
  return in_value_context(value, [&](ContextEntry& entry, v8::Local<v8::Value> local, auto&) {
    const auto converted = exact(local);
    // This tests whether the optional is filled, not the value in it, so a converted false or 0 is
    // a success.
    if (!converted) cannot_convert(entry, local, type);
    // The narrowing loses nothing: `exact` has already limited the value to T's range.
    return static_cast<T>(*converted);
  });
}

}  // namespace

bool ScriptValue::is_null() const {
  // Script undefined counts as null too.
  return test_value(*this, [](v8::Local<v8::Value> v) { return v->IsNullOrUndefined(); });
}

bool ScriptValue::is_boolean() const {
  return test_value(*this, [](v8::Local<v8::Value> v) { return v->IsBoolean(); });
}

bool ScriptValue::is_number() const {
  return test_value(*this, [](v8::Local<v8::Value> v) { return v->IsNumber() || v->IsBigInt(); });
}

bool ScriptValue::is_string() const {
  return test_value(*this, [](v8::Local<v8::Value> v) { return v->IsString(); });
}

bool ScriptValue::fits_in_byte() const {
  // Uses the same bounds as as_byte(), so the two agree: 127 fits, 128 and 1.5 do not.
  return test_value(*this, [](v8::Local<v8::Value> v) {
    return integer_in(v, std::numeric_limits<int8_t>::min(), std::numeric_limits<int8_t>::max())
        .has_value();
  });
}

bool ScriptValue::fits_in_int() const {
  return test_value(*this, [](v8::Local<v8::Value> v) {
    return integer_in(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max())
        .has_value();
  });
}

bool ScriptValue::fits_in_long() const {
  return test_value(*this, [](v8::Local<v8::Value> v) { return exact_integer(v).has_value(); });
}

bool ScriptValue::fits_in_float() const {
  return test_value(*this, [](v8::Local<v8::Value> v) { return exact_float(v).has_value(); });
}

bool ScriptValue::fits_in_double() const {
  return test_value(*this, [](v8::Local<v8::Value> v) { return exact_double(v).has_value(); });
}

bool ScriptValue::as_boolean() const {
  return convert<bool>(*this, "boolean", [](v8::Local<v8::Value> v) -> std::optional<bool> {
    // No truthiness: 1, "" and null fail instead of converting.
    if (!v->IsBoolean()) return std::nullopt;
    return v->IsTrue();
  });
}

int8_t ScriptValue::as_byte() const {
  return convert<int8_t>(*this, "int8_t", [](v8::Local<v8::Value> v) {
    return integer_in(v, std::numeric_limits<int8_t>::min(), std::numeric_limits<int8_t>::max());
  });
}

int32_t ScriptValue::as_int() const {
  return convert<int32_t>(*this, "int32_t", [](v8::Local<v8::Value> v) {
    return integer_in(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max());
  });
}

int64_t ScriptValue::as_long() const {
  return convert<int64_t>(*this, "int64_t",
                          [](v8::Local<v8::Value> v) { return exact_integer(v); });
}

float ScriptValue::as_float() const {
  return convert<float>(*this, "float", [](v8::Local<v8::Value> v) { return exact_float(v); });
}

double ScriptValue::as_double() const {
  return convert<double>(*this, "double", [](v8::Local<v8::Value> v) { return exact_double(v); });
}

std::string ScriptValue::as_string() const {
  return in_value_context(*this, [](ContextEntry& entry, v8::Local<v8::Value> value, auto&) {
    // Only primitive strings pass. A number is refused here, whereas to_display_string() takes a
    // value of any kind.
    if (!value->IsString()) cannot_convert(entry, value, "string");
    return utf8(entry.isolate(), value.As<v8::String>());
  });
}

std::string ScriptValue::to_display_string() const {
  return in_value_context(*this, [](ContextEntry& entry, v8::Local<v8::Value> value, auto&) {
    return display_text(entry.context(), value);
  });
}

}  // namespace scriptrunner::platform
