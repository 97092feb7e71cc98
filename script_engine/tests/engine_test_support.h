// Helpers shared by the library's tests: an isolate with an open scope on the test thread,
// reading the last error, and a latch for handing control between threads.
#ifndef SCRIPT_ENGINE_TESTS_ENGINE_TEST_SUPPORT_H_
#define SCRIPT_ENGINE_TESTS_ENGINE_TEST_SUPPORT_H_

#include <condition_variable>
#include <cstddef>
#include <initializer_list>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "scriptrunner/poly_api.h"

namespace scriptrunner::testing {

// The message part of the thread's last-error record ("" when there is none).
inline std::string last_error(poly_thread thread) {
  const poly_extended_error_info* info = nullptr;
  if (poly_get_last_error_info(thread, &info) != poly_ok || info == nullptr) return "";
  std::string text = info->error_message;
  const auto end = text.find("\nThe full stack trace is:\n");
  return end == std::string::npos ? text : text.substr(0, end);
}

// An isolate created on the test thread, with one handle scope open.
class IsolateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(poly_create_isolate(nullptr, &isolate_, &thread_), 0);
    ASSERT_EQ(poly_open_handle_scope(thread_), poly_ok);
  }
  void TearDown() override {
    if (thread_ != nullptr) {
      EXPECT_EQ(poly_detach_all_threads_and_tear_down_isolate(thread_), 0);
    }
  }

  poly_isolate isolate_ = nullptr;
  poly_thread thread_ = nullptr;
};

// Collects what an output handler receives.
class Output {
 public:
  static void handler(const char* bytes, size_t length, void* data) {
    auto* output = static_cast<Output*>(data);
    std::lock_guard lock(output->mutex_);
    output->text_.append(bytes, length);
  }
  [[nodiscard]] std::string text() const {
    std::lock_guard lock(mutex_);
    return text_;
  }
  void clear() {
    std::lock_guard lock(mutex_);
    text_.clear();
  }

 private:
  mutable std::mutex mutex_;
  std::string text_;
};

// A context whose standard output and error go to `out` and `err`, built by `builder` (a new
// default builder when null).
inline poly_context build_context(poly_thread thread, Output* out, Output* err = nullptr,
                                  poly_context_builder builder = nullptr) {
  if (builder == nullptr) {
    EXPECT_EQ(poly_create_context_builder(thread, nullptr, 0, &builder), poly_ok);
  }
  // One call per stream: each has its own data pointer.
  if (out != nullptr) {
    EXPECT_EQ(poly_context_builder_output(thread, builder, Output::handler, nullptr, out), poly_ok);
  }
  if (err != nullptr) {
    EXPECT_EQ(poly_context_builder_output(thread, builder, nullptr, Output::handler, err), poly_ok);
  }
  poly_context context = nullptr;
  EXPECT_EQ(poly_context_builder_build(thread, builder, &context), poly_ok);
  return context;
}

inline poly_status eval(poly_thread thread, poly_context context, const char* code,
                        poly_value* result = nullptr) {
  return poly_context_eval(thread, context, "js", "test.js", code, result);
}

// An isolate with a context on the test thread whose output goes to `output_`.
class ContextTest : public IsolateTest {
 protected:
  void SetUp() override {
    IsolateTest::SetUp();
    poly_context_builder builder = nullptr;
    ASSERT_EQ(poly_create_context_builder(thread_, nullptr, 0, &builder), poly_ok);
    ASSERT_EQ(poly_context_builder_allow_buffer_access_constrained_policy(thread_, builder, true),
              poly_ok);
    context_ = build_context(thread_, &output_, nullptr, builder);
    ASSERT_NE(context_, nullptr);
  }

  // The value of a script expression.
  poly_value value_of(const std::string& code) {
    poly_value value = nullptr;
    EXPECT_EQ(eval(thread_, context_, code.c_str(), &value), poly_ok) << code;
    return value;
  }

  // The text of a string value ("<failed>" when it has none).
  std::string text_of(poly_value value) {
    size_t length = 0;
    if (poly_value_as_string_utf8(thread_, value, nullptr, 0, &length) != poly_ok) {
      return "<failed>";
    }
    std::string text(length + 1, '\0');
    EXPECT_EQ(poly_value_as_string_utf8(thread_, value, text.data(), text.size(), &length),
              poly_ok);
    text.resize(length);
    return text;
  }

  // The printable form of any value.
  std::string display_of(poly_value value) {
    size_t length = 0;
    EXPECT_EQ(poly_value_to_string_utf8(thread_, value, nullptr, 0, &length), poly_ok);
    std::string text(length + 1, '\0');
    EXPECT_EQ(poly_value_to_string_utf8(thread_, value, text.data(), text.size(), &length),
              poly_ok);
    text.resize(length);
    return text;
  }

  // Calls a script function given as source with `arguments`.
  poly_value call(const std::string& function, std::initializer_list<poly_value> arguments) {
    poly_value result = nullptr;
    const std::vector<poly_value> values(arguments);
    EXPECT_EQ(poly_value_execute(thread_, value_of(function), values.data(),
                                 static_cast<int32_t>(values.size()), &result),
              poly_ok);
    return result;
  }

  ::poly_context context_ = nullptr;
  Output output_;
};

// A one-shot signal between threads.
class Latch {
 public:
  void open() {
    std::lock_guard lock(mutex_);
    open_ = true;
    changed_.notify_all();
  }
  void wait() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return open_; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool open_ = false;
};

// The arguments and data pointer of a native callback's call.
struct CallbackCall {
  std::vector<poly_value> arguments;
  void* data = nullptr;
};

inline CallbackCall callback_call(poly_thread thread, poly_callback_info info) {
  CallbackCall call;
  size_t count = 0;
  EXPECT_EQ(poly_get_callback_info(thread, info, &count, nullptr, &call.data), poly_ok);
  call.arguments.resize(count);
  EXPECT_EQ(poly_get_callback_info(thread, info, &count, call.arguments.data(), &call.data),
            poly_ok);
  return call;
}

// The text of a string value.
inline std::string string_of(poly_thread thread, poly_value value) {
  size_t length = 0;
  EXPECT_EQ(poly_value_as_string_utf8(thread, value, nullptr, 0, &length), poly_ok);
  std::string text(length + 1, '\0');
  EXPECT_EQ(poly_value_as_string_utf8(thread, value, text.data(), text.size(), &length), poly_ok);
  text.resize(length);
  return text;
}

// Death tests fork a process that V8's worker threads would share otherwise.
inline void use_threadsafe_death_tests() { GTEST_FLAG_SET(death_test_style, "threadsafe"); }

}  // namespace scriptrunner::testing

#endif  // SCRIPT_ENGINE_TESTS_ENGINE_TEST_SUPPORT_H_
