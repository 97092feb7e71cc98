// Native objects behind script values, native functions, host errors, and raising native
// failures into scripts.
#include <utility>

#include "script_engine/platform/host_exception.h"
#include "script_engine/platform/script_failure.h"
#include "script_engine/platform/v8_context_state.h"

namespace scriptrunner::platform {
namespace {

// Looking a private symbol up by name costs a string and a registry search: each engine
// instance keeps its two.
template <size_t N>
v8::Local<v8::Private> cached_key(v8::Isolate* isolate, v8::Global<v8::Private>& key,
                                  const char (&name)[N]) {
  // ForApi gives the same symbol for the same name within an isolate, so the one kept here stays
  // the right one. The name is taken as an array reference because NewFromUtf8Literal needs its
  // length at compile time.
  if (key.IsEmpty()) {
    key.Reset(isolate, v8::Private::ForApi(isolate, v8::String::NewFromUtf8Literal(isolate, name)));
  }
  return key.Get(isolate);
}

v8::Local<v8::Private> native_key(v8::Isolate* isolate) {
  return cached_key(isolate, ContextState::of(isolate).native_key, "scriptrunner.native");
}

v8::Local<v8::Private> host_error_key(v8::Isolate* isolate) {
  return cached_key(isolate, ContextState::of(isolate).host_error_key, "scriptrunner.hostError");
}

NativeHolder* holder_of(v8::Local<v8::Context> context, v8::Local<v8::Value> value) {
  // The marker of a proxied native object sits on the target, so one level of proxy is taken off.
  // A revoked proxy has null as its target and ends at the object test below.
  if (value->IsProxy()) value = value.As<v8::Proxy>()->GetTarget();
  if (!value->IsObject()) return nullptr;
  v8::Local<v8::Value> marker;
  if (!value.As<v8::Object>()
           ->GetPrivate(context, native_key(context->GetIsolate()))
           .ToLocal(&marker) ||
      !marker->IsExternal()) {
    return nullptr;
  }
  return static_cast<NativeHolder*>(marker.As<v8::External>()->Value());
}

// First-pass weak callback: only C++ work is allowed here.
void release_holder(const v8::WeakCallbackInfo<NativeHolder>& info) {
  NativeHolder* holder = info.GetParameter();
  // V8 requires the handle to be reset in this callback. The holder then leaves the set before it
  // is deleted, so release_native_objects cannot delete it a second time.
  holder->wrapper.Reset();
  holder->state->native_holders.erase(holder);
  delete holder;
}

// Puts the value into the script as an exception, or a host error in its place when it belongs to
// another context or is not an exception object.
void throw_value(const ContextEntry& entry, const ScriptValue& value) {
  v8::Isolate* isolate = entry.isolate();
  if (&value.context()->state() != &entry.state()) {
    // A value of another context cannot be thrown here: the exception itself goes instead.
    isolate->ThrowException(new_host_error(isolate, ""));
    return;
  }
  v8::Local<v8::Value> local = value.cell().global.Get(isolate);
  if (!is_exception_object(entry.context(), local)) {
    isolate->ThrowException(
        new_host_error(isolate, "Only exception objects can be thrown as exceptions."));
    return;
  }
  isolate->ThrowException(local);
}

// The single entry point for native functions: the holder in the function's data says which one to
// call. Arguments become script values, and an empty result becomes null in the script.
void call_native_function(const v8::FunctionCallbackInfo<v8::Value>& info) {
  v8::Isolate* isolate = info.GetIsolate();
  auto* holder = static_cast<NativeHolder*>(info.Data().As<v8::External>()->Value());
  // The function stays alive during the call even when the script drops its last reference.
  auto function = std::static_pointer_cast<NativeFunction>(holder->object);
  // Declared outside the try block so that the handler can tell whether entering the context
  // itself failed.
  std::optional<ContextEntry> entry;
  try {
    entry.emplace(ContextState::of(isolate));
    std::vector<ValueRef> arguments;
    arguments.reserve(static_cast<size_t>(info.Length()));
    for (int i = 0; i < info.Length(); ++i) arguments.push_back(make_value(*entry, info[i]));
    ValueRef result = function->call(arguments);
    if (result) {
      info.GetReturnValue().Set(local_value(*entry, *result));
    } else {
      info.GetReturnValue().SetNull();
    }
  } catch (...) {
    // No C++ exception may pass through V8's frames. With an entry the failure keeps its message
    // or value; without one only a plain error is possible.
    if (entry) {
      throw_current_into_script(*entry);
    } else {
      throw_error(isolate, "The context cannot run native code.");
    }
  }
}

}  // namespace

// The set in the state now answers for the holder, and callers must not delete it. It is freed by
// release_holder when its wrapper is collected, or by release_native_objects. Until wrap_native
// has run, only the latter applies.
NativeHolder* adopt_native(const ContextEntry& entry, std::shared_ptr<NativeObject> object) {
  auto holder = std::make_unique<NativeHolder>();
  holder->state = &entry.state();
  holder->object = std::move(object);
  entry.state().native_holders.insert(holder.get());
  return holder.release();
}

void mark_native(const ContextEntry& entry, NativeHolder* holder, v8::Local<v8::Object> object) {
  v8::Isolate* isolate = entry.isolate();
  if (!object->SetPrivate(entry.context(), native_key(isolate), v8::External::New(isolate, holder))
           .FromMaybe(false)) {
    fail(FailureKind::kOutOfMemory, "Cannot wrap a native object");
  }
}

NativeHolder* native_holder_of(v8::Local<v8::Context> context, v8::Local<v8::Value> value) {
  return holder_of(context, value);
}

void wrap_native(const ContextEntry& entry, NativeHolder* holder, v8::Local<v8::Object> wrapper) {
  v8::Isolate* isolate = entry.isolate();
  // For a proxy, the caller must have marked the target with mark_native beforehand, because that
  // is where holder_of looks.
  if (!wrapper->IsProxy()) mark_native(entry, holder, wrapper);
  holder->wrapper.Reset(isolate, wrapper);
  // Weak, so the holder does not keep its own wrapper alive. The callback receives the holder as
  // its parameter, since the wrapper can no longer be used by then.
  holder->wrapper.SetWeak(holder, release_holder, v8::WeakCallbackType::kParameter);
}

// Returns shared ownership, so the native object outlives the collection of its wrapper while the
// caller holds it.
std::shared_ptr<NativeObject> native_of(v8::Local<v8::Context> context,
                                        v8::Local<v8::Value> value) {
  NativeHolder* holder = holder_of(context, value);
  return holder != nullptr ? holder->object : nullptr;
}

void ContextState::release_native_objects(v8::Isolate* instance) {
  if (native_holders.empty()) return;
  v8::HandleScope handle_scope(instance);
  v8::Local<v8::Context> local_context = context.Get(instance);
  v8::Context::Scope context_scope(local_context);
  {
    std::lock_guard lock(mutex);
    // The list is circular and `live_` is its sentinel, so an empty list ends at once. The lock
    // covers only this walk and is released before objects are freed.
    for (ValueCell* cell = live_.next; cell != &live_; cell = cell->next) {
      if (NativeHolder* holder = holder_of(local_context, cell->global.Get(instance))) {
        // Values that still exist take a share of their native object, as the holder that owned it
        // is deleted below.
        cell->native = holder->object;
      }
    }
  }
  // Releasing an object may run native code that makes values elsewhere; the set is taken
  // first.
  std::unordered_set<NativeHolder*> holders;
  holders.swap(native_holders);
  for (NativeHolder* holder : holders) {
    // Resetting the handle also cancels its weak callback, which would otherwise receive a deleted
    // holder.
    holder->wrapper.Reset();
    delete holder;
  }
}

// The message is stored twice, as the error's own message and under a private key.
// host_error_message() reads the private one, so a script that assigns to `message` does not
// change it. A context must be entered.
v8::Local<v8::Value> new_host_error(v8::Isolate* isolate, std::string_view message) {
  v8::Local<v8::String> text;
  if (!v8::String::NewFromUtf8(isolate, message.data(), v8::NewStringType::kNormal,
                               static_cast<int>(message.size()))
           .ToLocal(&text)) {
    text = v8::String::Empty(isolate);
  }
  v8::Local<v8::Value> error = v8::Exception::Error(text);
  // Marked after creation: the marker is not part of what scripts see.
  error.As<v8::Object>()
      ->SetPrivate(isolate->GetCurrentContext(), host_error_key(isolate), text)
      .FromMaybe(false);
  return error;
}

// An empty message is still a result: only a value without the marker gives nullopt. Unlike
// holder_of, this does not look through a proxy.
std::optional<std::string> host_error_message(v8::Local<v8::Context> context,
                                              v8::Local<v8::Value> value) {
  if (!value->IsObject()) return std::nullopt;
  v8::Isolate* isolate = context->GetIsolate();
  v8::Local<v8::Value> text;
  if (!value.As<v8::Object>()->GetPrivate(context, host_error_key(isolate)).ToLocal(&text) ||
      !text->IsString()) {
    return std::nullopt;
  }
  return utf8(isolate, text.As<v8::String>());
}

// A plain object does not qualify, even with a `message` property.
bool is_exception_object(v8::Local<v8::Context> context, v8::Local<v8::Value> value) {
  return value->IsNativeError() || host_error_message(context, value).has_value();
}

// Call it only from inside a catch handler: the bare `throw` raises the current exception again to
// sort it by type, and without one the program ends.
void throw_current_into_script(const ContextEntry& entry) noexcept {
  v8::Isolate* isolate = entry.isolate();
  // A termination already under way must not be covered by a new exception.
  if (isolate->IsExecutionTerminating()) return;
  try {
    // The inner handlers choose the error to throw. The outer one catches what goes wrong while
    // making it, and also exceptions of types that none of the inner handlers names.
    try {
      throw;
    } catch (const ThrownValue& thrown) {
      throw_value(entry, *thrown.value());
    } catch (const HostException& failure) {
      isolate->ThrowException(new_host_error(isolate, failure.message()));
    } catch (const std::exception& failure) {
      isolate->ThrowException(new_host_error(isolate, failure.what()));
    }
  } catch (...) {
    // Not even the error could be made (out of memory): a plain one goes instead.
    throw_error(isolate, "Native code failed.");
  }
}

std::shared_ptr<ScriptValue> ScriptContext::make_function(
    std::shared_ptr<NativeFunction> function) {
  ContextEntry entry(*state_);
  v8::Isolate* isolate = entry.isolate();
  // Adopted first, because the function's data needs the holder's address. If creating the
  // function fails, the holder stays in the set until release_native_objects frees it.
  NativeHolder* holder = adopt_native(entry, std::move(function));
  v8::Local<v8::Function> created;
  // kThrow makes `new` on the function a TypeError, so call_native_function handles plain calls
  // only.
  if (!v8::Function::New(entry.context(), call_native_function, v8::External::New(isolate, holder),
                         0, v8::ConstructorBehavior::kThrow)
           .ToLocal(&created)) {
    fail(FailureKind::kOutOfMemory, "Cannot make a function");
  }
  // Marks the function, so that native_object() finds the NativeFunction behind it, and ties the
  // holder's life to it.
  wrap_native(entry, holder, created);
  return make_value(entry, created);
}

std::shared_ptr<NativeObject> ScriptValue::native_object() const {
  return in_value_context(*this, [](ContextEntry& entry, v8::Local<v8::Value> value, auto&) {
    return native_of(entry.context(), value);
  });
}

bool ScriptValue::is_exception() const {
  return in_value_context(*this, [](ContextEntry& entry, v8::Local<v8::Value> value, auto&) {
    return is_exception_object(entry.context(), value);
  });
}

std::optional<std::string> ScriptValue::host_error_message() const {
  return in_value_context(*this, [](ContextEntry& entry, v8::Local<v8::Value> value, auto&) {
    // The qualifier is needed because the member function of the same name hides the free one.
    return platform::host_error_message(entry.context(), value);
  });
}

void ScriptValue::throw_exception() const {
  in_value_context(*this, [](ContextEntry& entry, v8::Local<v8::Value> value, auto&) {
    if (!is_exception_object(entry.context(), value)) {
      fail(FailureKind::kUnsupported, "The value is not an exception object and cannot be thrown.");
    }
    throw_rejected(entry, value);
  });
  // Both paths of the lambda have to leave by an exception. If throw_rejected or fail ever
  // returned, reaching this point would be undefined behaviour.
  __builtin_unreachable();
}

}  // namespace scriptrunner::platform
