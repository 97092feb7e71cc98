// Host byte buffers and the values with buffer elements.
#include <cstring>
#include <limits>

#include "script_engine/platform/failure.h"
#include "script_engine/platform/v8_context_state.h"

namespace scriptrunner::platform {
namespace {

// The internal fields of a host buffer object.
enum HostBufferField : int { kBytes, kPosition, kLimit, kReadOnly, kFieldCount };

// The template is created on first use and then kept in the context state. It has to stay one
// template, because HasInstance goes by the template itself: an object made from a second one
// would not be recognised, even with the same class name.
v8::Local<v8::FunctionTemplate> host_buffer_template(v8::Isolate* isolate) {
  ContextState& state = ContextState::of(isolate);
  if (state.host_buffer_template.IsEmpty()) {
    v8::Local<v8::FunctionTemplate> created = v8::FunctionTemplate::New(isolate);
    created->SetClassName(v8::String::NewFromUtf8Literal(isolate, "ByteBuffer"));
    // The enumerators of HostBufferField start at 0, so kFieldCount is 4 here. A new field has to
    // go before kFieldCount, or its index lies outside the reserved fields.
    created->InstanceTemplate()->SetInternalFieldCount(kFieldCount);
    state.host_buffer_template.Reset(isolate, created);
  }
  return state.host_buffer_template.Get(isolate);
}

bool is_host_buffer_object(v8::Isolate* isolate, v8::Local<v8::Value> value) {
  return value->IsObject() && host_buffer_template(isolate)->HasInstance(value);
}

// A snapshot of a host buffer's internal fields. The position, limit and flag are copies taken
// when host_buffer() ran, and the two handles are valid only within the enclosing handle scope.
struct HostBuffer {
  v8::Local<v8::Object> object;
  v8::Local<v8::ArrayBuffer> bytes;
  size_t position;
  size_t limit;
  bool read_only;

  // Writes through to the script object and leaves the member `position` at its old value, which
  // is why the method can be const. The number is stored as a double, exact for sizes up to 2^53.
  void set_position(v8::Isolate* isolate, size_t to) const {
    object->SetInternalField(kPosition, v8::Number::New(isolate, static_cast<double>(to)));
  }
  // The shared pointer to the backing store is dropped when this returns. The array buffer in
  // `bytes` is what keeps the memory alive while the pointer is in use.
  [[nodiscard]] char* data() const { return static_cast<char*>(bytes->GetBackingStore()->Data()); }
};

// Does not check its argument: the object must come from host_buffer_template, since other objects
// lack these internal fields. Callers that get an arbitrary value test it with is_host_buffer
// first.
HostBuffer host_buffer(v8::Local<v8::Object> object) {
  auto size_field = [&](int field) {
    return static_cast<size_t>(object->GetInternalField(field).As<v8::Number>()->Value());
  };
  return {object, object->GetInternalField(kBytes).As<v8::ArrayBuffer>(), size_field(kPosition),
          size_field(kLimit), object->GetInternalField(kReadOnly)->IsTrue()};
}

// The cast after the test relies on fail() not returning.
HostBuffer require_host_buffer(const ContextEntry& entry, v8::Local<v8::Value> value) {
  if (!is_host_buffer(entry, value)) {
    fail(FailureKind::kClassCast, "The value does not wrap a host byte buffer.");
  }
  return host_buffer(value.As<v8::Object>());
}

// The bytes of a value with buffer elements; empty `data` for a value without them.
struct BufferBytes {
  const char* data = nullptr;
  size_t size = 0;
};

// Gives a borrowed view of the bytes, without copying or owning them. Use it before any script can
// run again, since a script could drop or detach the buffer.
BufferBytes buffer_bytes(const ContextEntry& entry, v8::Local<v8::Value> value) {
  auto bytes_of = [](const std::shared_ptr<v8::BackingStore>& store, size_t offset, size_t size) {
    const char* base = static_cast<const char*>(store->Data());
    // A detached or empty buffer has no data pointer but is still a buffer.
    static const char kEmpty = 0;
    return BufferBytes{base != nullptr ? base + offset : &kEmpty, size};
  };
  if (value->IsArrayBuffer()) {
    auto buffer = value.As<v8::ArrayBuffer>();
    return bytes_of(buffer->GetBackingStore(), 0, buffer->ByteLength());
  }
  // IsArrayBuffer is false for a shared buffer, so it needs a branch of its own.
  if (value->IsSharedArrayBuffer()) {
    auto buffer = value.As<v8::SharedArrayBuffer>();
    return bytes_of(buffer->GetBackingStore(), 0, buffer->ByteLength());
  }
  if (value->IsArrayBufferView()) {
    auto view = value.As<v8::ArrayBufferView>();
    // A view covers only its own window: one with offset 4 and length 8 gives the address of byte
    // 4 and size 8. Buffer() also gives a small typed array, whose elements V8 may hold inside its
    // own heap, a real backing store to point into.
    return bytes_of(view->Buffer()->GetBackingStore(), view->ByteOffset(), view->ByteLength());
  }
  // Without the buffer_access setting a host buffer falls through to the empty result, so it
  // counts as a value without buffer elements: has_buffer_elements() is false and buffer_size()
  // fails with kUnsupported.
  if (is_host_buffer(entry, value) && entry.state().settings.buffer_access) {
    const HostBuffer host = host_buffer(value.As<v8::Object>());
    // The range runs from 0 to the limit and ignores the position: with position 3 and limit 10,
    // the result is 10 bytes, not 7.
    return bytes_of(host.bytes->GetBackingStore(), 0, host.limit);
  }
  return {};
}

// A null pointer alone means that there are no elements. An empty buffer passes with size 0, and
// the largest size that passes is 2147483647 bytes.
BufferBytes require_buffer(const ContextEntry& entry, v8::Local<v8::Value> value) {
  const BufferBytes bytes = buffer_bytes(entry, value);
  if (bytes.data == nullptr) fail(FailureKind::kUnsupported, "The value has no buffer elements.");
  // Transfers count bytes in 32 bits; a larger buffer is refused rather than cut short.
  if (bytes.size > static_cast<size_t>(std::numeric_limits<int32_t>::max())) {
    fail(FailureKind::kIllegalArgument, "The buffer is too large to be copied.");
  }
  return bytes;
}

void is_host_buffer_callback(const v8::FunctionCallbackInfo<v8::Value>& info) {
  info.GetReturnValue().Set(is_host_buffer_object(info.GetIsolate(), info[0]));
}

// An array buffer over the bytes of a host buffer.
void array_buffer_of_callback(const v8::FunctionCallbackInfo<v8::Value>& info) {
  v8::Isolate* isolate = info.GetIsolate();
  if (!ContextState::of(isolate).settings.buffer_access) {
    // Refused, rather than the silently empty buffer that the argument would give otherwise.
    isolate->ThrowException(v8::Exception::TypeError(v8::String::NewFromUtf8Literal(
        isolate, "Host buffer access is not allowed in this context.")));
    return;
  }
  // The cast needs no test here because the bridge script calls this helper only after
  // isHostBuffer has returned true for the same argument.
  const HostBuffer host = host_buffer(info[0].As<v8::Object>());
  if (host.read_only) {
    // A view over read-only bytes would let the script write them: give it a copy.
    const size_t size = host.bytes->ByteLength();
    v8::Local<v8::ArrayBuffer> copy = v8::ArrayBuffer::New(isolate, size);
    // Copies the whole store rather than stopping at the limit, so the script sees the same length
    // as in the writable case below.
    if (size > 0) std::memcpy(copy->Data(), host.bytes->Data(), size);
    info.GetReturnValue().Set(copy);
    return;
  }
  // A new ArrayBuffer object over the same backing store: nothing is copied, and what a script
  // writes through it shows up in the host buffer, and the other way round.
  info.GetReturnValue().Set(v8::ArrayBuffer::New(isolate, host.bytes->GetBackingStore()));
}

// Replaces the global ArrayBuffer with a proxy that has only a construct trap, so that static
// members such as ArrayBuffer.isView still reach the original. Reflect.construct is fetched once,
// which keeps the trap working if a script replaces it later. Passing newTarget on gives instances
// of subclasses the right prototype.
constexpr char kArrayBufferBridge[] = R"JS(
(function (isHostBuffer, arrayBufferOf) {
  'use strict';
  const construct = Reflect.construct;
  globalThis.ArrayBuffer = new Proxy(ArrayBuffer, {
    construct(original, args, newTarget) {
      return args.length > 0 && isHostBuffer(args[0]) ? arrayBufferOf(args[0])
                                                      : construct(original, args, newTarget);
    },
  });
})
)JS";

}  // namespace

// Puts the position at the end, as if the bytes had just been written: for 5 bytes, position and
// limit are both 5. written_bytes() then gives all of them, while read_host_buffer() finds nothing
// left to read.
v8::Local<v8::Object> new_host_buffer(const ContextEntry& entry, std::string_view bytes) {
  return new_host_buffer(entry, bytes, bytes.size(), false);
}

// Copies `bytes`, so the caller's memory need not outlive the call. The limit is always the size
// of `bytes`, and `position` is stored as given, so it should not exceed that size.
v8::Local<v8::Object> new_host_buffer(const ContextEntry& entry, std::string_view bytes,
                                      size_t position, bool read_only) {
  v8::Isolate* isolate = entry.isolate();
  v8::Local<v8::ArrayBuffer> buffer = v8::ArrayBuffer::New(isolate, bytes.size());
  // An empty store may have no data pointer, and memcpy must not be given a null pointer even for
  // zero bytes.
  if (!bytes.empty()) std::memcpy(buffer->GetBackingStore()->Data(), bytes.data(), bytes.size());
  v8::Local<v8::Object> object;
  if (!host_buffer_template(isolate)
           ->InstanceTemplate()
           ->NewInstance(entry.context())
           .ToLocal(&object)) {
    fail(FailureKind::kOutOfMemory, "Cannot make a byte buffer");
  }
  // All four fields have to be set before the object is handed out, because host_buffer() casts
  // them without looking at their types.
  object->SetInternalField(kBytes, buffer);
  object->SetInternalField(kPosition, v8::Number::New(isolate, static_cast<double>(position)));
  object->SetInternalField(kLimit, v8::Number::New(isolate, static_cast<double>(bytes.size())));
  object->SetInternalField(kReadOnly, v8::Boolean::New(isolate, read_only));
  return object;
}

// Copies the bytes from 0 up to the position, so later writes to the host buffer do not change the
// result. The object must already be known to be a host buffer.
v8::Local<v8::ArrayBuffer> written_bytes(const ContextEntry& entry,
                                         v8::Local<v8::Object> host_buffer_object) {
  const HostBuffer host = host_buffer(host_buffer_object);
  v8::Local<v8::ArrayBuffer> copy = v8::ArrayBuffer::New(entry.isolate(), host.position);
  if (host.position > 0) std::memcpy(copy->GetBackingStore()->Data(), host.data(), host.position);
  return copy;
}

// Host buffers are turned away here, although buffer_bytes() would accept them when buffer access
// is on. The result holds raw bytes, zero bytes included.
std::string buffer_contents(const ContextEntry& entry, v8::Local<v8::Value> value) {
  if (!value->IsArrayBuffer() && !value->IsArrayBufferView() && !value->IsSharedArrayBuffer()) {
    fail(FailureKind::kIllegalArgument, "The bytes must be an ArrayBuffer or a view of one.");
  }
  const BufferBytes bytes = require_buffer(entry, value);
  return std::string(bytes.data, bytes.size);
}

// Starts with `capacity` zero bytes, position 0 and the limit at `capacity`. Each
// write_host_buffer() then appends at the position, and written_bytes() returns what has been
// written so far.
std::shared_ptr<ScriptValue> ScriptContext::make_byte_buffer_with_room(size_t capacity) {
  ContextEntry entry(*state_);
  return make_value(entry, new_host_buffer(entry, std::string(capacity, '\0'), 0, false));
}

// Unlike buffer_bytes(), this does not depend on the buffer_access setting. It goes by the
// position alone, which read_host_buffer() also moves: after a read, the result reaches up to the
// limit.
std::string ScriptValue::written_bytes() const {
  return in_value_context(*this, [](ContextEntry& entry, v8::Local<v8::Value> value, auto&) {
    const HostBuffer host = require_host_buffer(entry, value);
    return std::string(host.data(), host.position);
  });
}

bool is_host_buffer(const ContextEntry& entry, v8::Local<v8::Value> value) {
  return is_host_buffer_object(entry.isolate(), value);
}

// Must run before scripts do, since a script that has already taken ArrayBuffer keeps the
// constructor without the bridge. The helpers are passed as arguments, so they never become
// globals. False means that a step failed in V8.
bool install_array_buffer_bridge(v8::Local<v8::Context> context) {
  v8::Isolate* isolate = context->GetIsolate();
  v8::Local<v8::Script> script;
  v8::Local<v8::Value> install;
  v8::Local<v8::Function> helpers[2];
  if (!v8::Script::Compile(context, v8::String::NewFromUtf8Literal(isolate, kArrayBufferBridge))
           .ToLocal(&script) ||
      !script->Run(context).ToLocal(&install) ||
      !v8::Function::New(context, is_host_buffer_callback).ToLocal(&helpers[0]) ||
      !v8::Function::New(context, array_buffer_of_callback).ToLocal(&helpers[1])) {
    return false;
  }
  v8::Local<v8::Value> arguments[] = {helpers[0], helpers[1]};
  return !install.As<v8::Function>()->Call(context, v8::Undefined(isolate), 2, arguments).IsEmpty();
}

// Uses buffer_bytes() rather than require_buffer(), so there is no size limit: a 3 GiB buffer
// gives true here, while buffer_size() fails for it.
bool ScriptValue::has_buffer_elements() const {
  return in_value_context(*this, [](ContextEntry& entry, v8::Local<v8::Value> value, auto&) {
    return buffer_bytes(entry, value).data != nullptr;
  });
}

size_t ScriptValue::buffer_size() const {
  return in_value_context(*this, [](ContextEntry& entry, v8::Local<v8::Value> value, auto&) {
    return require_buffer(entry, value).size;
  });
}

// Copies everything or nothing: the size is compared with `capacity` before `destination` is
// touched. The result is the number of bytes copied.
size_t ScriptValue::copy_buffer(char* destination, size_t capacity) const {
  return in_value_context(*this, [&](ContextEntry& entry, v8::Local<v8::Value> value, auto&) {
    const BufferBytes bytes = require_buffer(entry, value);
    if (bytes.size > capacity) {
      fail(FailureKind::kIllegalArgument, "Provided buffer is too small to hold the data.");
    }
    if (bytes.size > 0) std::memcpy(destination, bytes.data, bytes.size);
    return bytes.size;
  });
}

// Takes everything between position and limit; `length` is the room at `data`, not a wish for
// fewer bytes. With position 2 and limit 10, a length of 8 or more copies 8 bytes, while a length
// of 5 fails and moves nothing.
void ScriptValue::read_host_buffer(void* data, size_t length) const {
  in_value_context(*this, [&](ContextEntry& entry, v8::Local<v8::Value> value, auto&) {
    const HostBuffer host = require_host_buffer(entry, value);
    // The sizes are unsigned, so a position beyond the limit would wrap round to a huge count
    // without this test.
    const size_t remaining = host.limit > host.position ? host.limit - host.position : 0;
    if (remaining > length) {
      fail(FailureKind::kIndexRange, "Buffer overflow: " + std::to_string(remaining) +
                                         " bytes remain, room for " + std::to_string(length));
    }
    if (remaining > 0) std::memcpy(data, host.data() + host.position, remaining);
    // The position ends at the limit, so a second read copies nothing.
    host.set_position(entry.isolate(), host.limit);
  });
}

// Writes all of `length` or fails before changing anything. With position 4 and limit 10 there is
// room for 6 bytes: writing 6 moves the position to 10, and writing 7 fails.
void ScriptValue::write_host_buffer(const void* data, size_t length) const {
  in_value_context(*this, [&](ContextEntry& entry, v8::Local<v8::Value> value, auto&) {
    const HostBuffer host = require_host_buffer(entry, value);
    if (host.read_only) fail(FailureKind::kUnsupported, "The byte buffer is read-only.");
    const size_t room = host.limit > host.position ? host.limit - host.position : 0;
    if (length > room) {
      fail(FailureKind::kIndexRange, "Buffer overflow: " + std::to_string(length) +
                                         " bytes given, room for " + std::to_string(room));
    }
    if (length > 0) std::memcpy(host.data() + host.position, data, length);
    host.set_position(entry.isolate(), host.position + length);
  });
}

}  // namespace scriptrunner::platform
