// Exports: value creation, value tests and conversions.
#include <cstring>
#include <limits>
#include <string>

#include "script_engine/value_access.h"
#include "scriptrunner/poly_api.h"

using scriptrunner::checked_length;
using scriptrunner::Context;
using scriptrunner::create_handle;
using scriptrunner::create_value;
using scriptrunner::enter;
using scriptrunner::fail;
using scriptrunner::FailureKind;
using scriptrunner::fetch_as;
using scriptrunner::fetch_values;
using scriptrunner::IsolateThread;
using scriptrunner::null_check;
using scriptrunner::pointers;
using scriptrunner::read_text;
using scriptrunner::read_value;
using scriptrunner::ScriptValue;
using ScriptContext = scriptrunner::platform::ScriptContext;

namespace {

// The range message of the narrow conversions: "Value ", the number, then `ending`.
[[noreturn]] void out_of_range(const std::string& number, const char* ending) {
  // The ending is appended as given, without a separator. A 16-bit conversion of 40000 reports
  // "Value 40000 does not fit into int_16_t." fail does not return, which is what lets this
  // function be noreturn and its callers go on without an else.
  fail(FailureKind::kApi, "Value " + number + ending);
}

// Tests a range with both ends included. The bounds are widened to int64_t so that the comparison
// is signed: for uint32_t the highest bound stays 4294967295 and a value of -1 is below 0.
// Compared as unsigned, -1 would look like a very large number.
template <class T>
bool between(int64_t value, T lowest, T highest) {
  return value >= static_cast<int64_t>(lowest) && value <= static_cast<int64_t>(highest);
}

}  // namespace

extern "C" {

// The simple creation exports hand create_value a callable that makes the value in the script
// context; only that callable and the argument type differ between them.
POLY_EXPORT poly_status poly_create_null(poly_thread thread, poly_context context,
                                         poly_value* result) {
  return create_value(thread, __func__, context, result,
                      [](ScriptContext& script) { return script.make_null(); });
}

POLY_EXPORT poly_status poly_create_boolean(poly_thread thread, poly_context context, bool value,
                                            poly_value* result) {
  return create_value(thread, __func__, context, result,
                      [&](ScriptContext& script) { return script.make_boolean(value); });
}

// The argument is a single 16-bit unit, so code points above 0xFFFF do not fit. Text with such
// characters has to go through poly_create_string_utf8.
POLY_EXPORT poly_status poly_create_character(poly_thread thread, poly_context context,
                                              uint16_t character, poly_value* result) {
  return create_value(thread, __func__, context, result,
                      [&](ScriptContext& script) { return script.make_character(character); });
}

// The sign is kept by the conversion at the call: -1 arrives as -1, whereas the same byte given to
// poly_create_uint8 is 255.
POLY_EXPORT poly_status poly_create_int8(poly_thread thread, poly_context context, int8_t value,
                                         poly_value* result) {
  return create_value(thread, __func__, context, result,
                      [&](ScriptContext& script) { return script.make_number(value); });
}

POLY_EXPORT poly_status poly_create_int16(poly_thread thread, poly_context context, int16_t value,
                                          poly_value* result) {
  return create_value(thread, __func__, context, result,
                      [&](ScriptContext& script) { return script.make_number(value); });
}

POLY_EXPORT poly_status poly_create_int32(poly_thread thread, poly_context context, int32_t value,
                                          poly_value* result) {
  return create_value(thread, __func__, context, result,
                      [&](ScriptContext& script) { return script.make_number(value); });
}

// Uses make_int64 and not make_number, which also serves float and double. A double has 53 bits of
// precision, so 9007199254740993 would turn into 9007199254740992 if it were carried as one.
POLY_EXPORT poly_status poly_create_int64(poly_thread thread, poly_context context, int64_t value,
                                          poly_value* result) {
  return create_value(thread, __func__, context, result,
                      [&](ScriptContext& script) { return script.make_int64(value); });
}

POLY_EXPORT poly_status poly_create_uint8(poly_thread thread, poly_context context, uint8_t value,
                                          poly_value* result) {
  // An unsigned byte converts by value, so 255 stays 255 and does not become negative.
  return create_value(thread, __func__, context, result,
                      [&](ScriptContext& script) { return script.make_number(value); });
}

POLY_EXPORT poly_status poly_create_uint16(poly_thread thread, poly_context context, uint16_t value,
                                           poly_value* result) {
  return create_value(thread, __func__, context, result,
                      [&](ScriptContext& script) { return script.make_number(value); });
}

// Goes through make_int64, unlike the narrower unsigned types: the upper half of the range does
// not fit in int32_t, while int64_t holds all of it. 4294967295 stays positive.
POLY_EXPORT poly_status poly_create_uint32(poly_thread thread, poly_context context, uint32_t value,
                                           poly_value* result) {
  return create_value(thread, __func__, context, result,
                      [&](ScriptContext& script) { return script.make_int64(value); });
}

POLY_EXPORT poly_status poly_create_float(poly_thread thread, poly_context context, float value,
                                          poly_value* result) {
  return create_value(thread, __func__, context, result,
                      [&](ScriptContext& script) { return script.make_number(value); });
}

POLY_EXPORT poly_status poly_create_double(poly_thread thread, poly_context context, double value,
                                           poly_value* result) {
  return create_value(thread, __func__, context, result,
                      [&](ScriptContext& script) { return script.make_number(value); });
}

// The length counts bytes, not characters. SIZE_MAX means that the text ends at its first zero
// byte; with another length, zero bytes inside the text are part of the string.
POLY_EXPORT poly_status poly_create_string_utf8(poly_thread thread, poly_context context,
                                                const char* string_utf8, size_t length,
                                                poly_value* result) {
  return enter(thread, __func__, [&](IsolateThread& t) {
    null_check(context, "context");
    // The text pointer must be non-null even for a length of 0, and the check has to come before
    // strlen reads from it.
    null_check(string_utf8, "string_utf8");
    null_check(result, "result");
    auto target = fetch_as<Context>(t, context);
    // With SIZE_MAX and the text "abc", strlen gives 3. An explicit length goes through
    // checked_length and the text needs no terminator. SIZE_MAX must be singled out first, as it
    // is a marker and not a size.
    const size_t bytes = length == SIZE_MAX ? std::strlen(string_utf8) : checked_length(length);
    *result = create_handle(t, target->script().make_string(std::string_view(string_utf8, bytes)));
  });
}

// Makes a script array from existing value handles. It does not use create_value because the
// elements have to be fetched from their handles first.
POLY_EXPORT poly_status poly_create_array(poly_thread thread, poly_context context,
                                          const poly_value* value_array, size_t array_length,
                                          poly_value* result) {
  return enter(thread, __func__, [&](IsolateThread& t) {
    null_check(context, "context");
    // The length counts as a signed 64-bit number: below 1 the list is empty.
    const auto count = static_cast<int64_t>(array_length);
    // A null array is accepted when the list is empty. Lengths of 0 and SIZE_MAX, which reads as
    // -1, both give an empty array, while a length of 1 with a null pointer is refused.
    if (count >= 1) null_check(value_array, "value_array");
    null_check(result, "result");
    auto target = fetch_as<Context>(t, context);
    // The fetched elements are kept in a local because make_array gets pointers derived from them;
    // they have to live until the array is made. The count passed here is forced to 0 for the
    // empty case, so a length such as SIZE_MAX is not used to read the list.
    const auto elements = fetch_values(t, value_array, count >= 1 ? array_length : 0);
    *result = create_handle(t, target->script().make_array(pointers(elements)));
  });
}

POLY_EXPORT poly_status poly_create_object(poly_thread thread, poly_context context,
                                           poly_value* result) {
  return create_value(thread, __func__, context, result,
                      [](ScriptContext& script) { return script.make_object(); });
}

// The tests and conversions hand read_value a callable that gets the fetched value, and what it
// returns is the export's result.
POLY_EXPORT poly_status poly_value_is_null(poly_thread thread, poly_value value, bool* result) {
  return read_value(thread, __func__, value, result,
                    [](const ScriptValue& v) { return v.is_null(); });
}

POLY_EXPORT poly_status poly_value_is_boolean(poly_thread thread, poly_value value, bool* result) {
  return read_value(thread, __func__, value, result,
                    [](const ScriptValue& v) { return v.is_boolean(); });
}

POLY_EXPORT poly_status poly_value_is_number(poly_thread thread, poly_value value, bool* result) {
  return read_value(thread, __func__, value, result,
                    [](const ScriptValue& v) { return v.is_number(); });
}

POLY_EXPORT poly_status poly_value_is_string(poly_thread thread, poly_value value, bool* result) {
  return read_value(thread, __func__, value, result,
                    [](const ScriptValue& v) { return v.is_string(); });
}

// Relies on the value's own byte test, so no range check is needed here. The 16-bit and unsigned
// tests are built from a wider test and between.
POLY_EXPORT poly_status poly_value_fits_in_int8(poly_thread thread, poly_value value,
                                                bool* result) {
  return read_value(thread, __func__, value, result,
                    [](const ScriptValue& v) { return v.fits_in_byte(); });
}

POLY_EXPORT poly_status poly_value_fits_in_int16(poly_thread thread, poly_value value,
                                                 bool* result) {
  return read_value(thread, __func__, value, result, [](const ScriptValue& v) {
    // The order matters: as_int is called only once fits_in_int has said yes, so a value that is
    // no 32-bit integer gives false without being converted. 32767 gives true and 32768 gives
    // false.
    return v.fits_in_int() && between<int16_t>(v.as_int(), INT16_MIN, INT16_MAX);
  });
}

POLY_EXPORT poly_status poly_value_fits_in_int32(poly_thread thread, poly_value value,
                                                 bool* result) {
  return read_value(thread, __func__, value, result,
                    [](const ScriptValue& v) { return v.fits_in_int(); });
}

POLY_EXPORT poly_status poly_value_fits_in_int64(poly_thread thread, poly_value value,
                                                 bool* result) {
  return read_value(thread, __func__, value, result,
                    [](const ScriptValue& v) { return v.fits_in_long(); });
}

// Tells beforehand whether poly_value_as_uint8 has a value in range to return.
POLY_EXPORT poly_status poly_value_fits_in_uint8(poly_thread thread, poly_value value,
                                                 bool* result) {
  return read_value(thread, __func__, value, result, [](const ScriptValue& v) {
    // The value is read as a signed 32-bit number, so negative ones are seen as such: 255 passes,
    // while 256 and -1 do not.
    return v.fits_in_int() && between<uint8_t>(v.as_int(), 0, UINT8_MAX);
  });
}

POLY_EXPORT poly_status poly_value_fits_in_uint16(poly_thread thread, poly_value value,
                                                  bool* result) {
  return read_value(thread, __func__, value, result, [](const ScriptValue& v) {
    // Every uint16_t value fits in a signed 32-bit integer, so as_int is wide enough. 65535 passes
    // and 65536 does not.
    return v.fits_in_int() && between<uint16_t>(v.as_int(), 0, UINT16_MAX);
  });
}

POLY_EXPORT poly_status poly_value_fits_in_uint32(poly_thread thread, poly_value value,
                                                  bool* result) {
  return read_value(thread, __func__, value, result, [](const ScriptValue& v) {
    // Needs the 64-bit read, as fits_in_int would turn down the upper half of the range.
    // 3000000000 is above the int32_t maximum of 2147483647 but gives true here.
    return v.fits_in_long() && between<uint32_t>(v.as_long(), 0, UINT32_MAX);
  });
}

POLY_EXPORT poly_status poly_value_fits_in_float(poly_thread thread, poly_value value,
                                                 bool* result) {
  return read_value(thread, __func__, value, result,
                    [](const ScriptValue& v) { return v.fits_in_float(); });
}

POLY_EXPORT poly_status poly_value_fits_in_double(poly_thread thread, poly_value value,
                                                  bool* result) {
  return read_value(thread, __func__, value, result,
                    [](const ScriptValue& v) { return v.fits_in_double(); });
}

POLY_EXPORT poly_status poly_value_as_boolean(poly_thread thread, poly_value value, bool* result) {
  return read_value(thread, __func__, value, result,
                    [](const ScriptValue& v) { return v.as_boolean(); });
}

// The narrowing is left to as_byte, so this conversion has no range message of its own, unlike the
// 16-bit one.
POLY_EXPORT poly_status poly_value_as_int8(poly_thread thread, poly_value value, int8_t* result) {
  return read_value(thread, __func__, value, result,
                    [](const ScriptValue& v) { return v.as_byte(); });
}

POLY_EXPORT poly_status poly_value_as_int16(poly_thread thread, poly_value value, int16_t* result) {
  return read_value(thread, __func__, value, result, [](const ScriptValue& v) {
    // Reads 32 bits first and narrows afterwards. A value that as_int itself does not accept fails
    // there, before the range test.
    const int32_t read = v.as_int();
    // The test has to precede the cast, which would otherwise change the number silently: 40000
    // cast to int16_t is -25536.
    if (!between<int16_t>(read, INT16_MIN, INT16_MAX)) {
      out_of_range(std::to_string(read), " does not fit into int_16_t.");
    }
    return static_cast<int16_t>(read);
  });
}

POLY_EXPORT poly_status poly_value_as_int32(poly_thread thread, poly_value value, int32_t* result) {
  return read_value(thread, __func__, value, result,
                    [](const ScriptValue& v) { return v.as_int(); });
}

// Reads the full 64-bit range; use it where a number may exceed what poly_value_as_int32 can
// return.
POLY_EXPORT poly_status poly_value_as_int64(poly_thread thread, poly_value value, int64_t* result) {
  return read_value(thread, __func__, value, result,
                    [](const ScriptValue& v) { return v.as_long(); });
}

POLY_EXPORT poly_status poly_value_as_uint8(poly_thread thread, poly_value value, uint8_t* result) {
  return read_value(thread, __func__, value, result, [](const ScriptValue& v) {
    // The cast to unsigned makes one comparison cover both ends of the range. 200 stays 200 and
    // passes, 300 is too large, and -1 becomes 4294967295 and is refused too. The error message
    // shows the number after the cast.
    const auto read = static_cast<uint32_t>(v.as_int());
    if (read > UINT8_MAX) out_of_range(std::to_string(read), "does not fit in uint8_t");
    return static_cast<uint8_t>(read);
  });
}

POLY_EXPORT poly_status poly_value_as_uint16(poly_thread thread, poly_value value,
                                             uint16_t* result) {
  return read_value(thread, __func__, value, result, [](const ScriptValue& v) {
    // The same single comparison as for uint8_t, with 65535 as the highest accepted value. A
    // negative number becomes at least 2147483648 and so is above the limit.
    const auto read = static_cast<uint32_t>(v.as_int());
    if (read > UINT16_MAX) out_of_range(std::to_string(read), "does not fit in uint16_t");
    return static_cast<uint16_t>(read);
  });
}

POLY_EXPORT poly_status poly_value_as_uint32(poly_thread thread, poly_value value,
                                             uint32_t* result) {
  return read_value(thread, __func__, value, result, [](const ScriptValue& v) {
    // Reads 64 bits so that values from 2147483648 to 4294967295 can be returned. The cast goes to
    // uint64_t, not uint32_t: -1 becomes 18446744073709551615 and is refused, while a direct cast
    // to 32 bits would give 4294967295 and pass.
    const auto read = static_cast<uint64_t>(v.as_long());
    if (read > UINT32_MAX) out_of_range(std::to_string(read), "does not fit in uint32_t");
    return static_cast<uint32_t>(read);
  });
}

// No range test is made here; whether a number can be read as a float is decided by as_float.
// poly_value_fits_in_float asks the same value beforehand.
POLY_EXPORT poly_status poly_value_as_float(poly_thread thread, poly_value value, float* result) {
  return read_value(thread, __func__, value, result,
                    [](const ScriptValue& v) { return v.as_float(); });
}

POLY_EXPORT poly_status poly_value_as_double(poly_thread thread, poly_value value, double* result) {
  return read_value(thread, __func__, value, result,
                    [](const ScriptValue& v) { return v.as_double(); });
}

// Text results go through read_text and not read_value, because they are written to a caller's
// buffer with a given size and a separate size result.
POLY_EXPORT poly_status poly_value_as_string_utf8(poly_thread thread, poly_value value,
                                                  char* buffer, size_t buffer_size,
                                                  size_t* result) {
  return read_text(thread, __func__, value, buffer, buffer_size, result,
                   [](const ScriptValue& v) { return v.as_string(); });
}

// Shares the buffer handling of poly_value_as_string_utf8 and differs in the text it asks for: the
// display form of the value in place of its string content.
POLY_EXPORT poly_status poly_value_to_string_utf8(poly_thread thread, poly_value value,
                                                  char* buffer, size_t buffer_size,
                                                  size_t* result) {
  return read_text(thread, __func__, value, buffer, buffer_size, result,
                   [](const ScriptValue& v) { return v.to_display_string(); });
}

}  // extern "C"
