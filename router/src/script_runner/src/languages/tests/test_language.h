// A JavaScript language for tests: native objects are left to the type bridge, and the
// context's output and errors are captured.

#ifndef ROUTER_SRC_SCRIPT_RUNNER_SRC_LANGUAGES_TESTS_TEST_LANGUAGE_H_
#define ROUTER_SRC_SCRIPT_RUNNER_SRC_LANGUAGES_TESTS_TEST_LANGUAGE_H_

#include <cstddef>
#include <memory>
#include <mutex>
#include <string>

#include "languages/polyglot_javascript.h"

namespace shcore::polyglot::test {

class Test_language : public Java_script_interface {
 public:
  using Java_script_interface::Java_script_interface;

  [[nodiscard]] poly_value from_native_object(
      const std::shared_ptr<Object_bridge>& object) const override;
  void output_handler(const char* bytes, std::size_t length) override;
  void error_handler(const char* bytes, std::size_t length) override;

  [[nodiscard]] std::string output() const;
  [[nodiscard]] std::string errors() const;

 private:
  mutable std::mutex m_mutex;
  std::string m_output;
  std::string m_errors;
};

}  // namespace shcore::polyglot::test

#endif  // ROUTER_SRC_SCRIPT_RUNNER_SRC_LANGUAGES_TESTS_TEST_LANGUAGE_H_
