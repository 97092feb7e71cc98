// Fixtures for the tests of native data in scripts: a common context and a started test
// language on the test thread, with ways to run scripts, define native functions over any
// data pointer and watch the collectable registry.
#ifndef ROUTER_SRC_SCRIPT_RUNNER_SRC_NATIVE_WRAPPERS_TESTS_WRAPPER_TEST_SUPPORT_H_
#define ROUTER_SRC_SCRIPT_RUNNER_SRC_NATIVE_WRAPPERS_TESTS_WRAPPER_TEST_SUPPORT_H_

#include <atomic>
#include <chrono>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "languages/tests/recording_common_context.h"
#include "languages/tests/test_language.h"
#include "native_wrappers/polyglot_collectable.h"
#include "script_runner_value.h"
#include "scriptrunner/poly_api.h"

namespace shcore::polyglot::test {

// How long a test waits for the engine's cleaner.
inline constexpr std::chrono::milliseconds k_limit{10000};

// A map that counts its deletions.
struct Counted_map : shcore::Value::Map_type {
  explicit Counted_map(std::atomic<int>* deleted) : deleted(deleted) {}
  ~Counted_map() { ++*deleted; }
  std::atomic<int>* deleted;
};

// A test language that counts the calls of its global functions.
class Counting_language : public Test_language {
 public:
  using Test_language::Test_language;
  int calls = 0;
};

// A common context whose languages are made and never started.
class Unstarted_language_fixture : public ::testing::Test {
 protected:
  Collectable_registry& registry() { return m_common.registry(); }

  Recording_common_context m_common;
  std::shared_ptr<Polyglot_language> m_language = std::make_shared<Counting_language>(&m_common);
};

// A started language over a started common context.
class Wrapper_fixture : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  Counting_language& language() { return *m_language; }
  Collectable_registry& registry() { return m_common.registry(); }

  // Another started language of the same common context, on the test thread.
  std::shared_ptr<Counting_language> make_language();
  // Finalizes and drops the language before the test ends.
  void finalize_language();

  // The converted value of a script.
  shcore::Value run(const std::string& code);
  // Its description ("5", "text", "{\"a\": 1}").
  std::string text(const std::string& code);

  // The global function `name` that calls `callback` with `data`.
  void set_function(const std::string& name, poly_callback callback, void* data);

  Recording_common_context m_common;
  std::shared_ptr<Counting_language> m_language;
};

}  // namespace shcore::polyglot::test

#endif  // ROUTER_SRC_SCRIPT_RUNNER_SRC_NATIVE_WRAPPERS_TESTS_WRAPPER_TEST_SUPPORT_H_
