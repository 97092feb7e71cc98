// Members, array elements and execution of script values.
#include <limits>

#include "script_engine/platform/failure.h"
#include "script_engine/platform/v8_context_state.h"

namespace scriptrunner::platform {
namespace {

// The largest index of a script array.
constexpr int64_t kLargestArrayIndex = int64_t{std::numeric_limits<uint32_t>::max()} - 1;

// Arrays and functions are objects and pass. Primitives fail, strings among them, although a
// script could read their length.
v8::Local<v8::Object> require_members(v8::Local<v8::Value> value) {
  if (!value->IsObject()) fail(FailureKind::kUnsupported, "The value has no members.");
  return value.As<v8::Object>();
}

// The result of a script operation, or the script's exception raised.
template <class T>
T checked(const ContextEntry& entry, const v8::TryCatch& try_catch, v8::Maybe<T> result) {
  // Nothing means that the script threw or was stopped. FromJust() would abort the process on it,
  // so throw_caught() must leave by an exception.
  if (result.IsNothing()) throw_caught(entry, try_catch);
  return result.FromJust();
}

template <class T>
v8::Local<T> checked(const ContextEntry& entry, const v8::TryCatch& try_catch,
                     v8::MaybeLocal<T> result) {
  v8::Local<T> local;
  if (!result.ToLocal(&local)) throw_caught(entry, try_catch);
  return local;
}

// Doubles as the kind check for callers: whatever is neither an array nor a typed array fails
// here. Array proxies have to be handled before the call, since they would fail as well.
int64_t element_count(v8::Local<v8::Value> value) {
  if (value->IsArray()) return value.As<v8::Array>()->Length();
  if (value->IsTypedArray()) return static_cast<int64_t>(value.As<v8::TypedArray>()->Length());
  fail(FailureKind::kUnsupported, "The value has no array elements.");
}

// Valid indices run from 0 to size - 1, so size 0 rejects them all. Callers check before they
// narrow the index to uint32_t, where 2^32 would turn into 0 and reach the wrong element.
void check_index(int64_t index, int64_t size) {
  if (index < 0 || index >= size) {
    fail(FailureKind::kIndexRange, "Invalid array index " + std::to_string(index) +
                                       " for an array of size " + std::to_string(size) + ".");
  }
}

v8::Local<v8::Value> argument_value(const ContextEntry& entry, const ScriptValue* value) {
  // A null pointer becomes the script's null, not undefined.
  return value != nullptr ? local_value(entry, *value)
                          : v8::Local<v8::Value>(v8::Null(entry.isolate()));
}

// The native object of a proxy value as a T, or null. Operations on proxies go to the native
// object, never to the script object's prototype.
template <class T>
std::shared_ptr<T> proxy_of(const ContextEntry& entry, v8::Local<v8::Value> value) {
  // A value without a native object and one whose native object is of another type both give null,
  // so callers can try one interface after the other. The shared pointer keeps the native object
  // alive during the operation.
  return std::dynamic_pointer_cast<T>(native_of(entry.context(), value));
}

// A member value for a native object: null stays the script's null.
ValueRef member_value(const ContextEntry& entry, const ScriptValue* member) {
  // The value must already be owned by a shared_ptr, or shared_from_this() throws. The cast is
  // needed because the native interface takes a non-const reference to the value.
  if (member != nullptr) return const_cast<ScriptValue*>(member)->shared_from_this();
  return make_value(entry, v8::Null(entry.isolate()));
}

}  // namespace

bool ScriptValue::has_member(std::string_view name) const {
  return in_value_context(*this, [&](ContextEntry& entry, v8::Local<v8::Value> value,
                                     v8::TryCatch& try_catch) {
    // Primitives answer false here, while get_member(), put_member() and remove_member() fail on
    // them.
    if (!value->IsObject()) return false;
    if (const auto native = native_of(entry.context(), value)) {
      // Members are tried before array elements, so a native object with both interfaces acts as
      // one with members. A native object with neither continues to the script lookup below.
      if (auto members = std::dynamic_pointer_cast<NativeMembers>(native)) {
        return members->has_member(std::string(name));
      }
      if (std::dynamic_pointer_cast<NativeArray>(native)) return false;
    }
    // Has() follows the prototype chain, so a plain {} has "toString", though member_keys() does
    // not list it.
    return checked(entry, try_catch,
                   value.As<v8::Object>()->Has(entry.context(), v8_string(entry.isolate(), name)));
  });
}

std::shared_ptr<ScriptValue> ScriptValue::get_member(std::string_view name) const {
  return in_value_context(
      *this,
      [&](ContextEntry& entry, v8::Local<v8::Value> value,
          v8::TryCatch& try_catch) -> std::shared_ptr<ScriptValue> {
        v8::Local<v8::Object> object = require_members(value);
        if (const auto native = native_of(entry.context(), value)) {
          if (auto members = std::dynamic_pointer_cast<NativeMembers>(native)) {
            const std::string key(name);
            // The native object is asked for a key only after it has confirmed it. A missing key
            // gives a null pointer, as for script objects.
            return members->has_member(key) ? members->get_member(key) : nullptr;
          }
          if (std::dynamic_pointer_cast<NativeArray>(native)) return nullptr;
        }
        v8::Local<v8::String> key = v8_string(entry.isolate(), name);
        // Get() alone returns undefined for a missing member as well. With the test first, {a:
        // undefined} gives a value holding undefined for "a" and a null pointer for "b".
        if (!checked(entry, try_catch, object->Has(entry.context(), key))) return nullptr;
        return make_value(entry, checked(entry, try_catch, object->Get(entry.context(), key)));
      });
}

void ScriptValue::put_member(std::string_view name, const ScriptValue* member) const {
  in_value_context(*this,
                   [&](ContextEntry& entry, v8::Local<v8::Value> value, v8::TryCatch& try_catch) {
                     v8::Local<v8::Object> object = require_members(value);
                     if (auto members = proxy_of<NativeMembers>(entry, value)) {
                       members->put_member(std::string(name), member_value(entry, member));
                       return;
                     }
                     // Without this failure the member would land on the script object behind the
                     // proxy, where the native array never sees it.
                     if (proxy_of<NativeArray>(entry, value)) {
                       fail(FailureKind::kUnsupported, "An array proxy has no members.");
                     }
                     // The assignment can run a script's setter, whose exception is raised through
                     // checked().
                     checked(entry, try_catch,
                             object->Set(entry.context(), v8_string(entry.isolate(), name),
                                         argument_value(entry, member)));
                   });
}

bool ScriptValue::remove_member(std::string_view name) const {
  return in_value_context(
      *this, [&](ContextEntry& entry, v8::Local<v8::Value> value, v8::TryCatch& try_catch) {
        v8::Local<v8::Object> object = require_members(value);
        if (auto members = proxy_of<NativeMembers>(entry, value)) {
          return members->remove_member(std::string(name));
        }
        if (proxy_of<NativeArray>(entry, value)) return false;
        v8::Local<v8::String> key = v8_string(entry.isolate(), name);
        // A script delete of a missing member reports success; removing it did not happen.
        if (!checked(entry, try_catch, object->HasOwnProperty(entry.context(), key))) return false;
        // Delete() gives false for a member that cannot be deleted, such as an array's length.
        return checked(entry, try_catch, object->Delete(entry.context(), key));
      });
}

std::vector<std::string> ScriptValue::member_keys() const {
  return in_value_context(
      *this, [&](ContextEntry& entry, v8::Local<v8::Value> value, v8::TryCatch& try_catch) {
        std::vector<std::string> keys;
        if (!value->IsObject()) return keys;
        if (auto members = proxy_of<NativeMembers>(entry, value)) {
          // The native object returns its keys as an array value, which array_strings() reads. A
          // null result means no keys, and a key that is not a string makes the call fail.
          ValueRef native_keys = members->member_keys();
          return native_keys ? native_keys->array_strings() : keys;
        }
        if (proxy_of<NativeArray>(entry, value)) return keys;
        v8::Local<v8::Context> context = entry.context();
        // Lists own, enumerable members without symbols. Array indices are included, and the
        // conversion turns them into strings: ["a", "b"] gives "0" and "1". The cast to v8::String
        // in the loop relies on that conversion.
        v8::Local<v8::Array> names = checked(
            entry, try_catch,
            value.As<v8::Object>()->GetOwnPropertyNames(
                context, static_cast<v8::PropertyFilter>(v8::ONLY_ENUMERABLE | v8::SKIP_SYMBOLS),
                v8::KeyConversionMode::kConvertToString));
        keys.reserve(names->Length());
        for (uint32_t i = 0; i < names->Length(); ++i) {
          v8::Local<v8::Value> name = checked(entry, try_catch, names->Get(context, i));
          keys.push_back(utf8(entry.isolate(), name.As<v8::String>()));
        }
        return keys;
      });
}

bool ScriptValue::has_array_elements() const {
  return in_value_context(*this, [](ContextEntry& entry, v8::Local<v8::Value> value, auto&) {
    // Accepts the same three kinds as array_size(), so a true answer here means that asking for
    // the size is supported.
    return value->IsArray() || value->IsTypedArray() || proxy_of<NativeArray>(entry, value);
  });
}

int64_t ScriptValue::array_size() const {
  return in_value_context(*this, [](ContextEntry& entry, v8::Local<v8::Value> value, auto&) {
    if (auto array = proxy_of<NativeArray>(entry, value)) return array->size();
    return element_count(value);
  });
}

std::shared_ptr<ScriptValue> ScriptValue::get_array_element(int64_t index) const {
  return in_value_context(*this, [&](ContextEntry& entry, v8::Local<v8::Value> value,
                                     v8::TryCatch& try_catch) {
    // The native list decides what its indices mean.
    if (auto array = proxy_of<NativeArray>(entry, value)) return array->get(index);
    // An index past the end fails here, where a script would read undefined. A hole inside the
    // array still reads as undefined, unless the prototype supplies a value.
    check_index(index, element_count(value));
    return make_value(
        entry, checked(entry, try_catch,
                       value.As<v8::Object>()->Get(entry.context(), static_cast<uint32_t>(index))));
  });
}

void ScriptValue::set_array_element(int64_t index, const ScriptValue& element) const {
  in_value_context(
      *this, [&](ContextEntry& entry, v8::Local<v8::Value> value, v8::TryCatch& try_catch) {
        if (auto array = proxy_of<NativeArray>(entry, value)) {
          array->set(index, const_cast<ScriptValue&>(element).shared_from_this());
          return;
        }
        // Arrays grow as scripts' own assignments make them grow; typed arrays do not.
        const int64_t size = element_count(value);
        // check_index() takes a size, hence the + 1: for arrays the largest index accepted is 2^32
        // - 2. Setting index 5 of an array of length 2 makes its length 6, with holes at 2 to 4. A
        // typed array of length 4 refuses index 4.
        check_index(index, value->IsArray() ? kLargestArrayIndex + 1 : size);
        checked(entry, try_catch,
                value.As<v8::Object>()->Set(entry.context(), static_cast<uint32_t>(index),
                                            local_value(entry, element)));
      });
}

bool ScriptValue::remove_array_element(int64_t index) const {
  return in_value_context(
      *this, [&](ContextEntry& entry, v8::Local<v8::Value> value, v8::TryCatch& try_catch) {
        if (auto array = proxy_of<NativeArray>(entry, value)) return array->remove(index);
        const int64_t size = element_count(value);
        // Typed arrays get past element_count() but cannot shrink, so they are refused before
        // anything is moved.
        if (!value->IsArray()) fail(FailureKind::kUnsupported, "The array has a fixed size.");
        check_index(index, size);
        v8::Local<v8::Context> context = entry.context();
        v8::Local<v8::Object> array = value.As<v8::Object>();
        // Closes the gap by moving each later element down one place. Removing index 1 from [a, b,
        // c, d] copies c and then d, which leaves [a, c, d, d]. For the last index the loop does
        // not run. Holes after the index become real undefined elements.
        for (int64_t i = index; i + 1 < size; ++i) {
          v8::Local<v8::Value> next =
              checked(entry, try_catch, array->Get(context, static_cast<uint32_t>(i + 1)));
          checked(entry, try_catch, array->Set(context, static_cast<uint32_t>(i), next));
        }
        // Shortening the length drops the leftover last element: [a, c, d, d] with length 3 is [a,
        // c, d]. check_index() has ensured that size is at least 1, so the new length is not
        // negative.
        checked(entry, try_catch,
                array->Set(context, v8::String::NewFromUtf8Literal(entry.isolate(), "length"),
                           v8::Number::New(entry.isolate(), static_cast<double>(size - 1))));
        return true;
      });
}

// Goes through array_size() and get_array_element(), so proxies and script arrays both work, and
// each call enters the value's context anew.
std::vector<std::string> ScriptValue::array_strings() const {
  const int64_t size = array_size();
  std::vector<std::string> strings;
  strings.reserve(static_cast<size_t>(size));
  for (int64_t i = 0; i < size; ++i) {
    ValueRef element = get_array_element(i);
    // A native array may return a null pointer for an element. A script's null arrives as a value
    // instead and fails in as_string().
    if (!element) fail(FailureKind::kClassCast, "A key must be a string, not null.");
    strings.push_back(element->as_string());
  }
  return strings;
}

bool ScriptValue::can_execute() const {
  // The same test as in execute(), which fails for any value that answers false here.
  return in_value_context(
      *this, [](ContextEntry&, v8::Local<v8::Value> value, auto&) { return value->IsFunction(); });
}

std::shared_ptr<ScriptValue> ScriptValue::execute(const std::vector<const ScriptValue*>& arguments,
                                                  bool want_result) const {
  return in_value_context(
      *this,
      [&](ContextEntry& entry, v8::Local<v8::Value> value,
          v8::TryCatch& try_catch) -> std::shared_ptr<ScriptValue> {
        if (!value->IsFunction()) fail(FailureKind::kUnsupported, "The value cannot be executed.");
        std::vector<v8::Local<v8::Value>> locals;
        locals.reserve(arguments.size());
        for (const ScriptValue* argument : arguments)
          locals.push_back(argument_value(entry, argument));
        // The receiver is undefined: strict functions see it as such, others see the global
        // object. A null argument pointer has become the script's null above.
        v8::Local<v8::Value> result =
            checked(entry, try_catch,
                    value.As<v8::Function>()->Call(entry.context(), v8::Undefined(entry.isolate()),
                                                   static_cast<int>(locals.size()), locals.data()));
        entry.run_microtasks();
        // The call has already succeeded, so a stop that came during the microtasks does not show
        // in `result` and has to be asked for separately.
        if (entry.terminating()) throw_caught(entry, try_catch);
        // Without want_result the caller gets a null pointer even when the function returned
        // something.
        return want_result ? make_value(entry, result) : nullptr;
      });
}

}  // namespace scriptrunner::platform
