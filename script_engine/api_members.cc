// Exports: members, array elements and execution.
#include <string>

#include "script_engine/value_access.h"
#include "scriptrunner/poly_api.h"

using scriptrunner::Context;
using scriptrunner::create_handle;
using scriptrunner::enter;
using scriptrunner::fail;
using scriptrunner::Failure;
using scriptrunner::FailureKind;
using scriptrunner::fetch_as;
using scriptrunner::fetch_handle;
using scriptrunner::fetch_values;
using scriptrunner::IsolateThread;
using scriptrunner::null_check;
using scriptrunner::object_as;
using scriptrunner::pointers;
using scriptrunner::read_value;
using scriptrunner::ScriptValue;

namespace {

// A member value handle: 0 is the null member.
std::shared_ptr<ScriptValue> optional_value(IsolateThread& t, poly_value handle) {
  // Fetched without a type first, so that 0 can come back as null; the type check follows only for
  // a real object.
  auto object = fetch_handle(t, handle);
  return object ? object_as<ScriptValue>(object, ScriptValue::kKindName) : nullptr;
}

}  // namespace

extern "C" {

POLY_EXPORT poly_status poly_value_has_member(poly_thread thread, poly_value value,
                                              const char* identifier_utf8, bool* result) {
  return enter(thread, __func__, [&](IsolateThread& t) {
    null_check(value, "value");
    null_check(identifier_utf8, "identifier_utf8");
    null_check(result, "result");
    *result = fetch_as<ScriptValue>(t, value)->has_member(identifier_utf8);
  });
}

POLY_EXPORT poly_status poly_value_get_member(poly_thread thread, poly_value value,
                                              const char* identifier_utf8, poly_value* result) {
  return enter(thread, __func__, [&](IsolateThread& t) {
    null_check(value, "value");
    null_check(identifier_utf8, "identifier_utf8");
    null_check(result, "result");
    *result = create_handle(t, fetch_as<ScriptValue>(t, value)->get_member(identifier_utf8));
  });
}

// The member handle gets no null check, unlike the other two pointers, because 0 is a valid
// argument here and is passed on as a null member.
POLY_EXPORT poly_status poly_value_put_member(poly_thread thread, poly_value value,
                                              const char* identifier_utf8, poly_value member) {
  return enter(thread, __func__, [&](IsolateThread& t) {
    null_check(value, "value");
    null_check(identifier_utf8, "identifier_utf8");
    auto target = fetch_as<ScriptValue>(t, value);
    // The raw pointer comes from a temporary shared pointer, which lives until the end of this
    // statement and so covers the whole put_member call.
    target->put_member(identifier_utf8, optional_value(t, member).get());
  });
}

POLY_EXPORT poly_status poly_value_remove_member(poly_thread thread, poly_value value,
                                                 const char* identifier_utf8, bool* result) {
  return enter(thread, __func__, [&](IsolateThread& t) {
    // `value` has no check of its own: 0 resolves to null, a null-pointer failure.
    null_check(identifier_utf8, "identifier_utf8");
    // Checked before the removal, so a null result cannot leave the member removed with no place
    // to report it.
    null_check(result, "result");
    *result = fetch_as<ScriptValue>(t, value)->remove_member(identifier_utf8);
  });
}

// Works in two steps: a call with a null result gives the number of keys, and a second call with
// *size set to the array's capacity fills it. The context is needed only for creating the key
// strings, so the size query does not touch it.
POLY_EXPORT poly_status poly_value_get_member_keys(poly_thread thread, poly_context context,
                                                   poly_value value, size_t* size,
                                                   poly_value* result) {
  return enter(thread, __func__, [&](IsolateThread& t) {
    null_check(value, "value");
    null_check(size, "size");
    // With a result array the entry count is its capacity: keys that appeared since the
    // caller's size query must not be written beyond its end.
    const size_t capacity = *size;
    // One snapshot serves the count, the capacity check and the loop, so these cannot disagree
    // even if the value changes between two calls.
    const std::vector<std::string> keys = fetch_as<ScriptValue>(t, value)->member_keys();
    *size = keys.size();
    // Covers the size query and a value without keys; both succeed with *size already set.
    if (result == nullptr || keys.empty()) return;
    // By now *size holds the new count, so the caller can enlarge the array and retry. With a
    // capacity of 2 and 3 keys the call fails, *size is 3 and no entry has been written.
    if (keys.size() > capacity) {
      fail(FailureKind::kIllegalArgument,
           "The value has " + std::to_string(keys.size()) + " member keys, more than the " +
               std::to_string(capacity) + " the result array holds.");
    }
    auto target = fetch_as<Context>(t, context);
    for (size_t i = 0; i < keys.size(); ++i) {
      result[i] = create_handle(t, target->script().make_string(keys[i]));
    }
  });
}

POLY_EXPORT poly_status poly_value_has_array_elements(poly_thread thread, poly_value value,
                                                      bool* result) {
  return read_value(thread, __func__, value, result,
                    [](const ScriptValue& v) { return v.has_array_elements(); });
}

POLY_EXPORT poly_status poly_value_get_array_size(poly_thread thread, poly_value value,
                                                  int64_t* result) {
  return read_value(thread, __func__, value, result,
                    [](const ScriptValue& v) { return v.array_size(); });
}

// The signed index is passed on as given; judging negative or too large values is left to
// get_array_element.
POLY_EXPORT poly_status poly_value_get_array_element(poly_thread thread, poly_value value,
                                                     int64_t index, poly_value* result) {
  return enter(thread, __func__, [&](IsolateThread& t) {
    null_check(value, "value");
    null_check(result, "result");
    *result = create_handle(t, fetch_as<ScriptValue>(t, value)->get_array_element(index));
  });
}

POLY_EXPORT poly_status poly_value_set_array_element(poly_thread thread, poly_value value,
                                                     int64_t index, poly_value element) {
  return enter(thread, __func__, [&](IsolateThread& t) {
    null_check(value, "value");
    // Required here, unlike the member in poly_value_put_member: the element is passed by
    // reference, so there is no way to hand on a null.
    null_check(element, "element");
    auto target = fetch_as<ScriptValue>(t, value);
    target->set_array_element(index, *fetch_as<ScriptValue>(t, element));
  });
}

// Uses read_value although it changes the array. This works because remove_array_element is
// callable on a const ScriptValue, and the outcome is a plain result like that of the reading
// exports.
POLY_EXPORT poly_status poly_value_remove_array_element(poly_thread thread, poly_value value,
                                                        int64_t index, bool* result) {
  return read_value(thread, __func__, value, result,
                    [&](const ScriptValue& v) { return v.remove_array_element(index); });
}

POLY_EXPORT poly_status poly_value_can_execute(poly_thread thread, poly_value value, bool* result) {
  return read_value(thread, __func__, value, result,
                    [](const ScriptValue& v) { return v.can_execute(); });
}

// Both args and result can be null: args when there are no arguments, and result when the caller
// does not want the returned value.
POLY_EXPORT poly_status poly_value_execute(poly_thread thread, poly_value value,
                                           const poly_value* args, int32_t args_size,
                                           poly_value* result) {
  return enter(thread, __func__, [&](IsolateThread& t) {
    null_check(value, "value");
    // The array is needed only if there is something to read from it, so a null args with a size
    // of 0 passes.
    if (args_size >= 1) null_check(args, "args");
    auto function = fetch_as<ScriptValue>(t, value);
    // Has to come before the cast to size_t below, where -1 would turn into the largest possible
    // count.
    if (args_size < 0) {
      fail(FailureKind::kIllegalArgument, "Negative array size: " + std::to_string(args_size));
    }
    // Holds the fetched values while execute works with the pointers taken from them, so it must
    // stay alive until that call returns.
    const auto arguments = fetch_values(t, args, static_cast<size_t>(args_size));
    // The second argument tells execute whether the caller wants the returned value.
    auto returned = function->execute(pointers(arguments), result != nullptr);
    // No handle is created for an unwanted result, so such calls take up no space in the current
    // scope.
    if (result != nullptr) *result = create_handle(t, std::move(returned));
  });
}

}  // extern "C"
