// Script objects over native objects: array proxies (script Proxies of an empty array, so that
// Array.isArray and JSON.stringify see an array), member objects and iterators (object
// templates with interceptors), and byte channels (host objects).
//
// Every function here is called by V8: failures become script errors, and the native object
// is kept alive for the duration of each operation.
#include <cmath>
#include <optional>
#include <string>

#include "script_engine/platform/failure.h"
#include "script_engine/platform/v8_context_state.h"

namespace scriptrunner::platform {
namespace {

// The value 4294967295 is one above the largest array index JavaScript allows, so it can stand for
// "not an index" without hiding a usable one.
constexpr uint32_t kNoIndex = 0xFFFFFFFFu;

// The native object behind a V8 callback, with the context entered; `body` may throw.
// Scripts can call a method on any receiver (`iterator.next.call(channel)`), so the native
// object's kind is checked, never assumed.
template <class Native, class Body>
void operate(v8::Isolate* isolate, NativeHolder* holder, Body&& body) {
  // A lookup that finds no holder ends here as a script error, so the callbacks pass their lookup
  // result on without checking it.
  if (holder == nullptr) {
    throw_error(isolate, "The object is no longer usable.");
    return;
  }
  // This shared pointer keeps the object alive while `body` runs, even if the holder lets go of it
  // meanwhile. The cast gives null for an object of another kind and also for a holder with no
  // object left.
  std::shared_ptr<Native> native = std::dynamic_pointer_cast<Native>(holder->object);
  if (!native) {
    throw_error(isolate, "The operation does not apply to this object.");
    return;
  }
  // Declared outside the `try` so that the handler can tell whether the context was entered. It
  // comes after `native`, so the context is left before this reference to the native object is
  // dropped.
  std::optional<ContextEntry> entry;
  try {
    entry.emplace(ContextState::of(isolate));
    body(*entry, *native);
  } catch (...) {
    // A C++ exception must not unwind through V8's frames, so it ends here. Passing the failure on
    // to the script needs an entered context. If entering was itself what failed, only a plain
    // error can be thrown.
    if (entry) {
      throw_current_into_script(*entry);
    } else {
      throw_error(isolate, "The context cannot run native code.");
    }
  }
}

// The holder of an interceptor's object, which only instances of our templates have.
NativeHolder* holder_in_field(v8::Local<v8::Object> object) {
  // Reading a field the object does not have is a fatal error in V8, so the count is checked
  // first. The pointer read below is the one make_instance stored in field 0.
  if (object->InternalFieldCount() < 1) return nullptr;
  return static_cast<NativeHolder*>(object->GetAlignedPointerFromInternalField(0));
}

// The holder of a method's receiver, found by its marker: the receiver may be any object,
// and internal fields of objects that are not ours (array buffers have some) name nothing.
NativeHolder* receiver_holder(const v8::FunctionCallbackInfo<v8::Value>& info) {
  return native_holder_of(info.GetIsolate()->GetCurrentContext(), info.This());
}

// An empty reference reaches the script as null, not undefined. Callers that must tell "absent"
// from "null" have to ask the native object separately.
v8::Local<v8::Value> to_local(const ContextEntry& entry, const ValueRef& value) {
  if (!value) return v8::Null(entry.isolate());
  return local_value(entry, *value);
}

// The cast requires a string key. It holds because the named interceptors skip symbols and the
// indexed ones turn their number into text first.
std::string key_text(const ContextEntry& entry, v8::Local<v8::Name> key) {
  return utf8(entry.isolate(), key.As<v8::String>());
}

// A canonical array index ("0", "17"; not "01", "-1" or "4294967295"), or kNoIndex.
uint32_t array_index(const ContextEntry& entry, v8::Local<v8::Value> key) {
  // Proxy traps receive property keys as strings or symbols, so `list[3]` arrives as the text "3"
  // and has to be parsed back into a number.
  if (!key->IsString()) return kNoIndex;
  const std::string text = utf8(entry.isolate(), key.As<v8::String>());
  // The largest index, 4294967294, has ten digits, so a longer text cannot be one. The limit also
  // keeps the sum below within 9999999999, far from overflowing 64 bits. A lone "0" passes, while
  // "01" is an ordinary property name.
  if (text.empty() || text.size() > 10 || (text.size() > 1 && text[0] == '0')) return kNoIndex;
  uint64_t index = 0;
  for (char digit : text) {
    if (digit < '0' || digit > '9') return kNoIndex;
    index = index * 10 + static_cast<uint64_t>(digit - '0');
  }
  // Ten-digit texts from "4294967295" up to "9999999999" parse but are not indexes, so they are
  // treated as ordinary property names.
  return index < kNoIndex ? static_cast<uint32_t>(index) : kNoIndex;
}

bool is_length(const ContextEntry& entry, v8::Local<v8::Value> key) {
  return key->IsString() && utf8(entry.isolate(), key.As<v8::String>()) == "length";
}

// Turns V8's empty result, left by a script exception or a terminated execution, into a C++
// failure, so a callback's body can be written as straight code and unwind to `operate`.
template <class T>
v8::Local<T> checked(v8::MaybeLocal<T> result) {
  v8::Local<T> local;
  if (!result.ToLocal(&local)) fail(FailureKind::kIllegalState, "The operation was stopped.");
  return local;
}

bool checked(v8::Maybe<bool> result) {
  // Relies on `fail` not returning, because FromJust on an empty Maybe aborts the process.
  if (result.IsNothing()) fail(FailureKind::kIllegalState, "The operation was stopped.");
  return result.FromJust();
}

// For short constant names only: ToLocalChecked aborts the process if the string cannot be made.
// Text of unknown length goes through v8_string, which fails with an exception.
v8::Local<v8::String> name(v8::Isolate* isolate, const char* text) {
  return v8::String::NewFromUtf8(isolate, text, v8::NewStringType::kInternalized).ToLocalChecked();
}

// ---- Array proxies: the traps of one handler shared by all array proxies of a context. The
// holder is marked on each proxy's target.

NativeHolder* array_holder(const v8::FunctionCallbackInfo<v8::Value>& info) {
  v8::Local<v8::Context> context = info.GetIsolate()->GetCurrentContext();
  // JavaScript passes the proxy's target as the first argument of a trap, and make_array_proxy has
  // marked that target with the holder. This is what lets one handler serve many lists.
  return info.Length() > 0 ? native_holder_of(context, info[0]) : nullptr;
}

// The list's own iterator. Its data is the proxy itself, which the function so keeps alive:
// the holder goes with the proxy.
void array_iterator(const v8::FunctionCallbackInfo<v8::Value>& info) {
  // The holder comes from the function's data and not from the receiver, so the iterator function
  // still works when detached, as in `const f = list[Symbol.iterator]; f()`.
  NativeHolder* holder = native_holder_of(info.GetIsolate()->GetCurrentContext(), info.Data());
  operate<NativeArray>(info.GetIsolate(), holder, [&](ContextEntry& entry, NativeArray& array) {
    info.GetReturnValue().Set(to_local(entry, array.iterator()));
  });
}

// Answers a read in a fixed order: the list's own iterator if it has one, then "length", then an
// index, and finally whatever the target or its prototypes hold under that key.
void array_get(const v8::FunctionCallbackInfo<v8::Value>& info) {
  operate<NativeArray>(
      info.GetIsolate(), array_holder(info), [&](ContextEntry& entry, NativeArray& array) {
        v8::Local<v8::Object> target = info[0].As<v8::Object>();
        v8::Local<v8::Value> key = info[1];
        // A fresh function is created on every read of this key, so two reads of
        // `list[Symbol.iterator]` do not compare equal. A list without its own iterator falls
        // through to the target's.
        if (key->IsSymbol() && key == v8::Symbol::GetIterator(entry.isolate()) &&
            array.has_iterator()) {
          v8::Local<v8::Object> proxy = array_holder(info)->wrapper.Get(entry.isolate());
          info.GetReturnValue().Set(
              checked(v8::Function::New(entry.context(), array_iterator, proxy)));
        } else if (is_length(entry, key)) {
          // This may differ from the target's own length: the proxy rules tie a reported value to
          // the target's only for properties that are both read-only and non-configurable, and an
          // array's length is writable.
          info.GetReturnValue().Set(
              v8::Number::New(entry.isolate(), static_cast<double>(array.size())));
        } else if (const uint32_t index = array_index(entry, key); index != kNoIndex) {
          // There is no range check here. An index at or past the end goes to the native list as
          // well, and an empty answer reads as null.
          info.GetReturnValue().Set(to_local(entry, array.get(index)));
        } else {
          // Array methods, and the default iterator, which walks the list by index.
          info.GetReturnValue().Set(checked(target->Get(entry.context(), key)));
        }
      });
}

// Reports success even for a write to "length", which is ignored. `push` on a list of three reads
// length 3, sets "3", then sets "length" to 4; a false answer to that last step would make `push`
// throw a TypeError.
void array_set(const v8::FunctionCallbackInfo<v8::Value>& info) {
  operate<NativeArray>(info.GetIsolate(), array_holder(info),
                       [&](ContextEntry& entry, NativeArray& array) {
                         v8::Local<v8::Value> key = info[1];
                         if (const uint32_t index = array_index(entry, key); index != kNoIndex) {
                           // An index past the end is passed on too, so it is the native list that
                           // decides whether to grow or to fail.
                           array.set(index, make_value(entry, info[2]));
                         } else if (!is_length(entry, key)) {
                           // Other keys are stored on the target, where the last branch of
                           // array_get finds them again. They never reach the native list.
                           checked(info[0].As<v8::Object>()->Set(entry.context(), key, info[2]));
                         }
                         // The list decides its own length.
                         info.GetReturnValue().Set(true);
                       });
}

void array_has(const v8::FunctionCallbackInfo<v8::Value>& info) {
  operate<NativeArray>(
      info.GetIsolate(), array_holder(info), [&](ContextEntry& entry, NativeArray& array) {
        v8::Local<v8::Value> key = info[1];
        // Every index below the size counts as present, even if its element is empty, so methods
        // that skip holes, such as `forEach`, still visit it. "length" is answered by the target,
        // which has it as an own property.
        if (const uint32_t index = array_index(entry, key); index != kNoIndex) {
          info.GetReturnValue().Set(static_cast<int64_t>(index) < array.size());
        } else {
          info.GetReturnValue().Set(checked(info[0].As<v8::Object>()->Has(entry.context(), key)));
        }
      });
}

void array_delete(const v8::FunctionCallbackInfo<v8::Value>& info) {
  operate<NativeArray>(info.GetIsolate(), array_holder(info),
                       [&](ContextEntry& entry, NativeArray& array) {
                         v8::Local<v8::Value> key = info[1];
                         if (const uint32_t index = array_index(entry, key); index != kNoIndex) {
                           // The native list's answer becomes the trap's result; a false one makes
                           // `delete` throw in strict code. Deleting "length" goes to the target
                           // below, which refuses because an array's length is not configurable.
                           info.GetReturnValue().Set(array.remove(index));
                         } else {
                           info.GetReturnValue().Set(
                               checked(info[0].As<v8::Object>()->Delete(entry.context(), key)));
                         }
                       });
}

// A list of two yields "0", "1" and "length". Names that scripts have stored on the target are not
// listed.
void array_own_keys(const v8::FunctionCallbackInfo<v8::Value>& info) {
  operate<NativeArray>(
      info.GetIsolate(), array_holder(info), [&](ContextEntry& entry, NativeArray& array) {
        v8::Isolate* isolate = entry.isolate();
        const int64_t size = array.size();
        v8::Local<v8::Array> keys = v8::Array::New(isolate, static_cast<int>(size + 1));
        for (int64_t i = 0; i < size; ++i) {
          // Keys must be strings or symbols, so the index is set as text; a number in this array
          // would make the engine reject the whole result with a TypeError.
          checked(keys->Set(entry.context(), static_cast<uint32_t>(i),
                            v8_string(isolate, std::to_string(i))));
        }
        // "length" has to be listed: a proxy may not leave out a non-configurable property of its
        // target.
        checked(keys->Set(entry.context(), static_cast<uint32_t>(size), name(isolate, "length")));
        info.GetReturnValue().Set(keys);
      });
}

// The result is always writable. The other two flags have to agree with what the proxy rules allow
// for the target, so the caller chooses them.
v8::Local<v8::Object> data_descriptor(const ContextEntry& entry, v8::Local<v8::Value> value,
                                      bool enumerable, bool configurable) {
  v8::Isolate* isolate = entry.isolate();
  v8::Local<v8::Object> descriptor = v8::Object::New(isolate);
  v8::Local<v8::Context> context = entry.context();
  checked(descriptor->Set(context, name(isolate, "value"), value));
  checked(descriptor->Set(context, name(isolate, "writable"), v8::True(isolate)));
  checked(
      descriptor->Set(context, name(isolate, "enumerable"), v8::Boolean::New(isolate, enumerable)));
  checked(descriptor->Set(context, name(isolate, "configurable"),
                          v8::Boolean::New(isolate, configurable)));
  return descriptor;
}

// `Object.keys` takes the names from array_own_keys and then asks here whether each is enumerable.
// For a list of two it therefore returns "0" and "1" but drops "length".
void array_descriptor(const v8::FunctionCallbackInfo<v8::Value>& info) {
  operate<NativeArray>(
      info.GetIsolate(), array_holder(info), [&](ContextEntry& entry, NativeArray& array) {
        v8::Local<v8::Value> key = info[1];
        if (is_length(entry, key)) {
          // As the target's own length: writable and not configurable.
          info.GetReturnValue().Set(data_descriptor(
              entry, v8::Number::New(entry.isolate(), static_cast<double>(array.size())), false,
              false));
        } else if (const uint32_t index = array_index(entry, key); index != kNoIndex) {
          // Past the end no return value is set, so the trap yields undefined, which means the
          // property does not exist.
          if (static_cast<int64_t>(index) < array.size()) {
            // Elements must be reported as configurable, because a proxy may not claim a
            // non-configurable property that its target lacks.
            info.GetReturnValue().Set(
                data_descriptor(entry, to_local(entry, array.get(index)), true, true));
          }
        } else if (key->IsName()) {
          info.GetReturnValue().Set(checked(info[0].As<v8::Object>()->GetOwnPropertyDescriptor(
              entry.context(), key.As<v8::Name>())));
        }
      });
}

v8::Local<v8::Object> array_handler(const ContextEntry& entry) {
  ContextState& state = entry.state();
  v8::Isolate* isolate = entry.isolate();
  // The handler is built once per context state and stored only after the last trap is in place,
  // so a failure halfway leaves the cache empty and the next call starts again. Its null prototype
  // keeps properties added to Object.prototype from being taken for traps.
  if (state.array_proxy_handler.IsEmpty()) {
    v8::Local<v8::Context> context = entry.context();
    v8::Local<v8::Object> handler =
        v8::Object::New(isolate, v8::Null(isolate), nullptr, nullptr, 0);
    const std::pair<const char*, v8::FunctionCallback> traps[] = {
        {"get", array_get},          {"set", array_set},
        {"has", array_has},          {"deleteProperty", array_delete},
        {"ownKeys", array_own_keys}, {"getOwnPropertyDescriptor", array_descriptor},
    };
    for (const auto& [trap, callback] : traps) {
      checked(handler->Set(context, name(isolate, trap),
                           checked(v8::Function::New(context, callback))));
    }
    state.array_proxy_handler.Reset(isolate, handler);
  }
  return state.array_proxy_handler.Get(isolate);
}

// ---- Member objects: named and indexed interceptors that ask the native object.

template <class Info>
NativeHolder* member_holder(const Info& info) {
  // Holder() is the object that carries the interceptor, while This() may be another one that
  // merely inherits from it, such as `Object.create(members)`, and has no internal field of ours.
  return holder_in_field(info.Holder());
}

// Presence is asked before the value because an empty value is a real null to the script. Leaving
// the return value unset is what makes V8 go on with its ordinary lookup.
void member_get(v8::Local<v8::Name> key, const v8::PropertyCallbackInfo<v8::Value>& info) {
  operate<NativeMembers>(info.GetIsolate(), member_holder(info),
                         [&](ContextEntry& entry, NativeMembers& members) {
                           const std::string text = key_text(entry, key);
                           // Members it does not have are left to the prototype (toString, then,
                           // ...).
                           if (members.has_member(text))
                             info.GetReturnValue().Set(to_local(entry, members.get_member(text)));
                         });
}

// String-named writes go to the native object, whether or not it already has the member.
void member_set(v8::Local<v8::Name> key, v8::Local<v8::Value> value,
                const v8::PropertyCallbackInfo<v8::Value>& info) {
  operate<NativeMembers>(info.GetIsolate(), member_holder(info),
                         [&](ContextEntry& entry, NativeMembers& members) {
                           members.put_member(key_text(entry, key), make_value(entry, value));
                           // Setting a return value tells V8 the write was handled; without it V8
                           // would also store the property on the script object itself.
                           info.GetReturnValue().Set(value);
                         });
}

// Answers tests such as `"x" in members`. The attribute v8::None describes a plain writable,
// enumerable and configurable property, and no answer at all means the native object does not have
// it.
void member_query(v8::Local<v8::Name> key, const v8::PropertyCallbackInfo<v8::Integer>& info) {
  operate<NativeMembers>(info.GetIsolate(), member_holder(info),
                         [&](ContextEntry& entry, NativeMembers& members) {
                           if (members.has_member(key_text(entry, key)))
                             info.GetReturnValue().Set(v8::None);
                         });
}

// A result is set in both cases, so V8 takes the request as handled and does not go on to delete
// from the script object itself.
void member_delete(v8::Local<v8::Name> key, const v8::PropertyCallbackInfo<v8::Boolean>& info) {
  operate<NativeMembers>(info.GetIsolate(), member_holder(info),
                         [&](ContextEntry& entry, NativeMembers& members) {
                           info.GetReturnValue().Set(members.remove_member(key_text(entry, key)));
                         });
}

void member_keys(const v8::PropertyCallbackInfo<v8::Array>& info) {
  operate<NativeMembers>(
      info.GetIsolate(), member_holder(info), [&](ContextEntry& entry, NativeMembers& members) {
        ValueRef keys = members.member_keys();
        v8::Local<v8::Array> names = v8::Array::New(entry.isolate());
        // No key list at all is treated like an empty one, so enumeration gives nothing instead of
        // failing.
        if (keys) {
          for (const std::string& key : keys->array_strings()) {
            // The current length is the next free index, so this appends. Numeric names such as
            // "5" come through this list too, because the indexed handler has no enumerator of its
            // own.
            checked(names->Set(entry.context(), names->Length(), v8_string(entry.isolate(), key)));
          }
        }
        info.GetReturnValue().Set(names);
      });
}

// V8 sends `members[5]` to the indexed interceptor and `members.x` to the named one, but the
// native object knows only text names, so the index becomes "5" and takes the same path.
v8::Local<v8::Name> index_name(v8::Isolate* isolate, uint32_t index) {
  return v8_string(isolate, std::to_string(index));
}

void member_get_index(uint32_t index, const v8::PropertyCallbackInfo<v8::Value>& info) {
  member_get(index_name(info.GetIsolate(), index), info);
}
void member_set_index(uint32_t index, v8::Local<v8::Value> value,
                      const v8::PropertyCallbackInfo<v8::Value>& info) {
  member_set(index_name(info.GetIsolate(), index), value, info);
}
void member_query_index(uint32_t index, const v8::PropertyCallbackInfo<v8::Integer>& info) {
  member_query(index_name(info.GetIsolate(), index), info);
}
void member_delete_index(uint32_t index, const v8::PropertyCallbackInfo<v8::Boolean>& info) {
  member_delete(index_name(info.GetIsolate(), index), info);
}

void member_iterator(const v8::FunctionCallbackInfo<v8::Value>& info) {
  // This is an ordinary function that scripts can call on any receiver, so it finds the holder by
  // marker and does not read an internal field as the interceptors do.
  operate<NativeMembers>(info.GetIsolate(), receiver_holder(info),
                         [&](ContextEntry& entry, NativeMembers& members) {
                           info.GetReturnValue().Set(to_local(entry, members.iterator()));
                         });
}

// Keeps two cached templates, because being iterable is decided when an instance is created: the
// iterable kind carries a Symbol.iterator method, and the other leaves `for...of` to fail.
v8::Local<v8::ObjectTemplate> members_template(const ContextEntry& entry, bool iterable) {
  ContextState& state = entry.state();
  v8::Isolate* isolate = entry.isolate();
  v8::Global<v8::ObjectTemplate>& cached =
      iterable ? state.iterable_members_template : state.members_template;
  if (cached.IsEmpty()) {
    v8::Local<v8::ObjectTemplate> created = v8::ObjectTemplate::New(isolate);
    created->SetInternalFieldCount(1);
    // Only string keys are intercepted. Symbols must bypass these callbacks, both because key_text
    // casts to a string and so that the Symbol.iterator method set below is found on the object.
    created->SetHandler(v8::NamedPropertyHandlerConfiguration(
        member_get, member_set, member_query, member_delete, member_keys, v8::Local<v8::Value>(),
        v8::PropertyHandlerFlags::kOnlyInterceptStrings));
    created->SetHandler(v8::IndexedPropertyHandlerConfiguration(
        member_get_index, member_set_index, member_query_index, member_delete_index));
    if (iterable) {
      created->Set(v8::Symbol::GetIterator(isolate),
                   v8::FunctionTemplate::New(isolate, member_iterator));
    }
    cached.Reset(isolate, created);
  }
  return cached.Get(isolate);
}

// ---- Iterators.

void iterator_next(const v8::FunctionCallbackInfo<v8::Value>& info) {
  operate<NativeIterator>(
      info.GetIsolate(), receiver_holder(info), [&](ContextEntry& entry, NativeIterator& iterator) {
        v8::Isolate* isolate = entry.isolate();
        v8::Local<v8::Object> step = v8::Object::New(isolate);
        // next() is called only after has_next() says yes. A list of one gives its value with done
        // false, then undefined with done true on later calls for as long as has_next() stays
        // false. An empty element becomes null with done false, so it does not end a loop.
        const bool more = iterator.has_next();
        v8::Local<v8::Value> value =
            more ? to_local(entry, iterator.next()) : v8::Undefined(isolate).As<v8::Value>();
        checked(step->Set(entry.context(), name(isolate, "value"), value));
        checked(
            step->Set(entry.context(), name(isolate, "done"), v8::Boolean::New(isolate, !more)));
        info.GetReturnValue().Set(step);
      });
}

// Makes an iterator iterable itself, so `for...of` accepts it directly as well as the object it
// came from.
void return_this(const v8::FunctionCallbackInfo<v8::Value>& info) {
  info.GetReturnValue().Set(info.This());
}

v8::Local<v8::ObjectTemplate> iterator_template(const ContextEntry& entry) {
  ContextState& state = entry.state();
  v8::Isolate* isolate = entry.isolate();
  if (state.iterator_template.IsEmpty()) {
    v8::Local<v8::ObjectTemplate> created = v8::ObjectTemplate::New(isolate);
    // iterator_next finds its holder by marker, but make_instance writes field 0 of whatever it
    // creates, so the field has to exist here too.
    created->SetInternalFieldCount(1);
    created->Set(isolate, "next", v8::FunctionTemplate::New(isolate, iterator_next));
    created->Set(v8::Symbol::GetIterator(isolate), v8::FunctionTemplate::New(isolate, return_this));
    state.iterator_template.Reset(isolate, created);
  }
  return state.iterator_template.Get(isolate);
}

// ---- Byte channels.

template <class Body>
void channel_operation(const v8::FunctionCallbackInfo<v8::Value>& info, Body&& body) {
  operate<NativeByteChannel>(
      info.GetIsolate(), receiver_holder(info),
      [&](ContextEntry& entry, NativeByteChannel& channel) { body(entry, channel); });
}

// Accepts 0 to 2147483647. The type test comes first because the cast is valid only for such a
// number; a missing argument arrives as undefined and fails here, as do "5", 1.5 and 2147483648.
int32_t count_argument(const ContextEntry& entry, v8::Local<v8::Value> value) {
  if (!value->IsInt32() || value.As<v8::Int32>()->Value() < 0) {
    fail(FailureKind::kIllegalArgument, "A byte count must be a non-negative 32-bit integer.");
  }
  (void)entry;
  return value.As<v8::Int32>()->Value();
}

// A position a script gives. Only integers in the 64-bit range convert: converting any other
// number would be undefined.
int64_t position_argument(v8::Local<v8::Value> value) {
  constexpr double kTwoTo63 = 9223372036854775808.0;
  // Anything that is not a number, a BigInt included, becomes NaN, which the next test rejects
  // because NaN is not equal to itself.
  const double number = value->IsNumber() ? value.As<v8::Number>()->Value() : NAN;
  // 2.5 fails because it truncates to 2. Infinity equals its own truncation but fails the range
  // test, as does 2^63, the first double too large for int64_t. The strict comparison also turns
  // away -2^63, although it would fit.
  if (!(std::trunc(number) == number && std::fabs(number) < kTwoTo63)) {
    fail(FailureKind::kIllegalArgument, "A position must be an integer.");
  }
  return static_cast<int64_t>(number);
}

// read(count): {count, bytes}: what the channel reported and the bytes it put in a buffer of
// `count` bytes of room.
void channel_read(const v8::FunctionCallbackInfo<v8::Value>& info) {
  channel_operation(info, [&](ContextEntry& entry, NativeByteChannel& channel) {
    v8::Isolate* isolate = entry.isolate();
    // The count is checked before the buffer is allocated, since it decides the size of that
    // allocation.
    const int32_t room = count_argument(entry, info[0]);
    v8::Local<v8::Object> buffer =
        new_host_buffer(entry, std::string(static_cast<size_t>(room), '\0'), 0, false);
    // The same buffer object is given to the channel and then read back for "bytes". The reported
    // count is passed on as it is, without being compared with `room`.
    const int32_t count = channel.read(make_value(entry, buffer), room);
    v8::Local<v8::Object> result = v8::Object::New(isolate);
    checked(result->Set(entry.context(), name(isolate, "count"), v8::Integer::New(isolate, count)));
    checked(result->Set(entry.context(), name(isolate, "bytes"), written_bytes(entry, buffer)));
    info.GetReturnValue().Set(result);
  });
}

// write(bytes): the count the channel wrote of an array buffer's or view's bytes.
void channel_write(const v8::FunctionCallbackInfo<v8::Value>& info) {
  channel_operation(info, [&](ContextEntry& entry, NativeByteChannel& channel) {
    // The bytes are first copied into a string, so the channel works on a host buffer of its own
    // and not on the script's.
    const std::string bytes = buffer_contents(entry, info[0]);
    v8::Local<v8::Object> buffer = new_host_buffer(entry, bytes, 0, true);
    info.GetReturnValue().Set(channel.write(make_value(entry, buffer)));
  });
}

void channel_position(const v8::FunctionCallbackInfo<v8::Value>& info) {
  channel_operation(info, [&](ContextEntry& entry, NativeByteChannel& channel) {
    // The number of arguments picks the operation: `position()` reads, while `position(undefined)`
    // counts as a move and fails in position_argument.
    if (info.Length() == 0) {
      info.GetReturnValue().Set(
          v8::Number::New(entry.isolate(), static_cast<double>(channel.position())));
      return;
    }
    info.GetReturnValue().Set(to_local(entry, channel.set_position(position_argument(info[0]))));
  });
}

void channel_size(const v8::FunctionCallbackInfo<v8::Value>& info) {
  channel_operation(info, [&](ContextEntry& entry, NativeByteChannel& channel) {
    // Script numbers are doubles, so sizes are exact up to 2^53, which is 9007199254740992.
    info.GetReturnValue().Set(
        v8::Number::New(entry.isolate(), static_cast<double>(channel.size())));
  });
}

void channel_close(const v8::FunctionCallbackInfo<v8::Value>& info) {
  // Only passes the request on. The script object stays tied to its holder, so later calls still
  // reach the channel, which decides how to answer them.
  channel_operation(info, [&](ContextEntry&, NativeByteChannel& channel) { channel.close(); });
}

v8::Local<v8::ObjectTemplate> channel_template(const ContextEntry& entry) {
  ContextState& state = entry.state();
  v8::Isolate* isolate = entry.isolate();
  if (state.channel_template.IsEmpty()) {
    v8::Local<v8::ObjectTemplate> created = v8::ObjectTemplate::New(isolate);
    created->SetInternalFieldCount(1);
    const std::pair<const char*, v8::FunctionCallback> methods[] = {
        {"read", channel_read}, {"write", channel_write}, {"position", channel_position},
        {"size", channel_size}, {"close", channel_close},
    };
    for (const auto& [method, callback] : methods) {
      created->Set(isolate, method, v8::FunctionTemplate::New(isolate, callback));
    }
    state.channel_template.Reset(isolate, created);
  }
  return state.channel_template.Get(isolate);
}

// A new instance of `object_template` whose internal field and marker name the holder.
std::shared_ptr<ScriptValue> make_instance(ContextEntry& entry,
                                           v8::Local<v8::ObjectTemplate> object_template,
                                           std::shared_ptr<NativeObject> native) {
  // The holder comes first because both steps after the creation need it: field 0 serves the
  // interceptors, and the marker serves methods that look up their receiver. Both are in place
  // before a script can see the instance.
  NativeHolder* holder = adopt_native(entry, std::move(native));
  v8::Local<v8::Object> instance = checked(object_template->NewInstance(entry.context()));
  instance->SetAlignedPointerInInternalField(0, holder);
  wrap_native(entry, holder, instance);
  return make_value(entry, instance);
}

}  // namespace

std::shared_ptr<ScriptValue> ScriptContext::make_array_proxy(std::shared_ptr<NativeArray> array) {
  // Unlike the callbacks above, this runs for native callers, so a failure here leaves as a C++
  // exception and not as a script error.
  ContextEntry entry(*state_);
  NativeHolder* holder = adopt_native(entry, std::move(array));
  v8::Local<v8::Array> target = v8::Array::New(entry.isolate());
  // The target is marked because traps receive it as their first argument. The proxy is tied to
  // the holder separately below, since array_iterator starts from the proxy.
  mark_native(entry, holder, target);
  v8::Local<v8::Proxy> proxy =
      checked(v8::Proxy::New(entry.context(), target, array_handler(entry)));
  wrap_native(entry, holder, proxy);
  return make_value(entry, proxy);
}

std::shared_ptr<ScriptValue> ScriptContext::make_members_proxy(
    std::shared_ptr<NativeMembers> members) {
  ContextEntry entry(*state_);
  // Read before the call below, because the order in which arguments are evaluated is not fixed
  // and `members` may already have been moved from.
  const bool iterable = members->iterable();
  return make_instance(entry, members_template(entry, iterable), std::move(members));
}

std::shared_ptr<ScriptValue> ScriptContext::make_iterator_proxy(
    std::shared_ptr<NativeIterator> iterator) {
  ContextEntry entry(*state_);
  return make_instance(entry, iterator_template(entry), std::move(iterator));
}

std::shared_ptr<ScriptValue> ScriptContext::make_byte_channel(
    std::shared_ptr<NativeByteChannel> channel) {
  ContextEntry entry(*state_);
  return make_instance(entry, channel_template(entry), std::move(channel));
}

}  // namespace scriptrunner::platform
