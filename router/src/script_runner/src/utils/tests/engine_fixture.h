// An isolate made directly on the test thread, with one handle scope open and one context,
// for the binding's tests that need script values but no common context.

#ifndef ROUTER_SRC_SCRIPT_RUNNER_SRC_UTILS_TESTS_ENGINE_FIXTURE_H_
#define ROUTER_SRC_SCRIPT_RUNNER_SRC_UTILS_TESTS_ENGINE_FIXTURE_H_

#include <string>

#include <gtest/gtest.h>

#include "scriptrunner/poly_api.h"

namespace shcore::polyglot::test {

// A context of a new isolate; `maximum_heap` ("-Xmx64m") limits its heap when given.
class Engine_fixture : public ::testing::Test {
 protected:
  void SetUp() override { create(nullptr); }
  void TearDown() override {
    if (thread_ != nullptr) {
      EXPECT_EQ(poly_detach_all_threads_and_tear_down_isolate(thread_), 0);
    }
  }

  void create(const char* maximum_heap) {
    if (maximum_heap == nullptr) {
      ASSERT_EQ(poly_create_isolate(nullptr, &isolate_, &thread_), 0);
    } else {
      std::string option = maximum_heap;
      char* argv[] = {nullptr, option.data()};
      poly_isolate_params params{};
      ASSERT_EQ(poly_set_isolate_params(&params, 2, argv), 0);
      ASSERT_EQ(poly_create_isolate(&params, &isolate_, &thread_), 0);
    }
    ASSERT_EQ(poly_open_handle_scope(thread_), poly_ok);
    poly_context_builder builder = nullptr;
    ASSERT_EQ(poly_create_context_builder(thread_, nullptr, 0, &builder), poly_ok);
    ASSERT_EQ(poly_context_builder_build(thread_, builder, &context_), poly_ok);
  }

  // Evaluates `code` under the source name; the status of the evaluation.
  poly_status eval(const std::string& code, poly_value* result = nullptr,
                   const char* source = "test.js") {
    poly_value ignored = nullptr;
    return poly_context_eval(thread_, context_, "js", source, code.c_str(),
                             result != nullptr ? result : &ignored);
  }

  // The value of an expression that must evaluate.
  poly_value value_of(const std::string& code) {
    poly_value value = nullptr;
    EXPECT_EQ(eval(code, &value), poly_ok) << code;
    return value;
  }

  // Makes `value` the global `name`.
  void set_global(const char* name, poly_value value) {
    poly_value bindings = nullptr;
    ASSERT_EQ(poly_context_get_bindings(thread_, context_, "js", &bindings), poly_ok);
    ASSERT_EQ(poly_value_put_member(thread_, bindings, name, value), poly_ok);
  }

  poly_isolate isolate_ = nullptr;
  poly_thread thread_ = nullptr;
  poly_context context_ = nullptr;
};

}  // namespace shcore::polyglot::test

#endif  // ROUTER_SRC_SCRIPT_RUNNER_SRC_UTILS_TESTS_ENGINE_FIXTURE_H_
