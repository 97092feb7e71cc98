// Helpers shared by the library's tests: an isolate with an open scope on the test thread,
// reading the last error, and a latch for handing control between threads.
#ifndef SCRIPT_ENGINE_TESTS_ENGINE_TEST_SUPPORT_H_
#define SCRIPT_ENGINE_TESTS_ENGINE_TEST_SUPPORT_H_

#include <condition_variable>
#include <mutex>
#include <string>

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

// Death tests fork a process that V8's worker threads would share otherwise.
inline void use_threadsafe_death_tests() { GTEST_FLAG_SET(death_test_style, "threadsafe"); }

}  // namespace scriptrunner::testing

#endif  // SCRIPT_ENGINE_TESTS_ENGINE_TEST_SUPPORT_H_
