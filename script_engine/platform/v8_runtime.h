// V8 for the whole process, and conversions between V8 and the layer's own types. Included
// only by the platform layer's sources.
#ifndef SCRIPT_ENGINE_PLATFORM_V8_RUNTIME_H_
#define SCRIPT_ENGINE_PLATFORM_V8_RUNTIME_H_

#include <string>
#include <string_view>

#include <libplatform/libplatform.h>
#include <v8.h>

namespace scriptrunner::platform {

// The V8 platform, initialised on first use. V8 cannot be initialised twice in a process, so
// it is never disposed.
[[nodiscard]] v8::Platform& v8_platform();

// The allocator every engine instance uses for array buffers.
[[nodiscard]] v8::ArrayBuffer::Allocator* array_buffer_allocator();

// A V8 string of UTF-8 bytes (malformed sequences become U+FFFD); a text beyond V8's string
// length limit is an out-of-memory failure.
[[nodiscard]] v8::Local<v8::String> v8_string(v8::Isolate* isolate, std::string_view utf8);

// The UTF-8 form of a string; lone surrogates become U+FFFD.
[[nodiscard]] std::string utf8(v8::Isolate* isolate, v8::Local<v8::String> string);

// The engine's display form of any value, without running script code.
[[nodiscard]] std::string display_text(v8::Local<v8::Context> context, v8::Local<v8::Value> value);

// Throws a script Error with `message` into the running script.
void throw_error(v8::Isolate* isolate, std::string_view message);

}  // namespace scriptrunner::platform

#endif  // SCRIPT_ENGINE_PLATFORM_V8_RUNTIME_H_
