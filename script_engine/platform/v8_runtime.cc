/*
 * Starts V8 once for the process and converts text between UTF-8 and V8 strings. The first use of
 * the platform or the allocator builds one shared Runtime, which later calls reuse. Text that V8
 * cannot hold makes v8_string fail with an exception, while throw_error falls back to a fixed
 * message.
 */
#include "script_engine/platform/v8_runtime.h"

#include <memory>
#include <mutex>

#include "script_engine/platform/failure.h"

namespace scriptrunner::platform {
namespace {

struct Runtime {
  std::unique_ptr<v8::Platform> platform;
  std::unique_ptr<v8::ArrayBuffer::Allocator> allocator;
};

Runtime& runtime() {
  // A static's initialiser runs once even when threads race to it. The object is never deleted, so
  // no destructor at exit takes the platform away from running isolates.
  static Runtime* instance = [] {
    auto* created = new Runtime;
    created->platform = v8::platform::NewDefaultPlatform();
    v8::V8::InitializePlatform(created->platform.get());
    v8::V8::Initialize();
    created->allocator.reset(v8::ArrayBuffer::Allocator::NewDefaultAllocator());
    return created;
  }();
  return *instance;
}

}  // namespace

v8::Platform& v8_platform() { return *runtime().platform; }

v8::ArrayBuffer::Allocator* array_buffer_allocator() { return runtime().allocator.get(); }

v8::Local<v8::String> v8_string(v8::Isolate* isolate, std::string_view utf8) {
  // Checked before the cast to int below, which could not represent a larger size.
  if (utf8.size() > static_cast<size_t>(v8::String::kMaxLength)) {
    fail(FailureKind::kOutOfMemory, "The text is too long for a script string");
  }
  v8::Local<v8::String> string;
  if (!v8::String::NewFromUtf8(isolate, utf8.data(), v8::NewStringType::kNormal,
                               static_cast<int>(utf8.size()))
           .ToLocal(&string)) {
    fail(FailureKind::kOutOfMemory, "The text is too long for a script string");
  }
  return string;
}

std::string utf8(v8::Isolate* isolate, v8::Local<v8::String> string) {
  const int length = string->Utf8Length(isolate);
  // The length leaves out a terminator, hence NO_NULL_TERMINATION. A replaced surrogate takes
  // three bytes, just as it was counted.
  std::string text(static_cast<size_t>(length), '\0');
  string->WriteUtf8(isolate, text.data(), length, nullptr,
                    v8::String::REPLACE_INVALID_UTF8 | v8::String::NO_NULL_TERMINATION);
  return text;
}

std::string display_text(v8::Local<v8::Context> context, v8::Local<v8::Value> value) {
  v8::Local<v8::String> text;
  if (!value->ToDetailString(context).ToLocal(&text)) return "";
  return utf8(context->GetIsolate(), text);
}

void throw_error(v8::Isolate* isolate, std::string_view message) {
  v8::Local<v8::String> text;
  if (!v8::String::NewFromUtf8(isolate, message.data(), v8::NewStringType::kNormal,
                               static_cast<int>(message.size()))
           .ToLocal(&text)) {
    text = v8::String::NewFromUtf8Literal(isolate, "Error");
  }
  isolate->ThrowException(v8::Exception::Error(text));
}

}  // namespace scriptrunner::platform
