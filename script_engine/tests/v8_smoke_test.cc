// Proves that the engine links and runs in a test process. V8 can be initialised once per
// process only, and the library initialises it too, so the check runs in a child process.
#include <cstdlib>
#include <memory>

#include <gtest/gtest.h>
#include <libplatform/libplatform.h>
#include <v8.h>

#include "script_engine/tests/engine_test_support.h"

namespace {

int evaluate_six_times_seven() {
  std::unique_ptr<v8::Platform> platform = v8::platform::NewDefaultPlatform();
  v8::V8::InitializePlatform(platform.get());
  if (!v8::V8::Initialize()) return -1;

  v8::Isolate::CreateParams params;
  std::unique_ptr<v8::ArrayBuffer::Allocator> allocator(
      v8::ArrayBuffer::Allocator::NewDefaultAllocator());
  params.array_buffer_allocator = allocator.get();
  v8::Isolate* isolate = v8::Isolate::New(params);
  int value = 0;
  {
    v8::Isolate::Scope isolate_scope(isolate);
    v8::HandleScope handle_scope(isolate);
    v8::Local<v8::Context> context = v8::Context::New(isolate);
    v8::Context::Scope context_scope(context);
    v8::Local<v8::String> source = v8::String::NewFromUtf8Literal(isolate, "6*7");
    v8::Local<v8::Script> script = v8::Script::Compile(context, source).ToLocalChecked();
    value = script->Run(context).ToLocalChecked()->Int32Value(context).FromJust();
  }
  isolate->Dispose();
  v8::V8::Dispose();
  v8::V8::DisposePlatform();
  return value;
}

TEST(v8_smoke, EvaluatesArithmetic) {
  scriptrunner::testing::use_threadsafe_death_tests();
  EXPECT_EXIT(std::exit(evaluate_six_times_seven() == 42 ? 0 : 1), ::testing::ExitedWithCode(0),
              "");
}

}  // namespace
