// Values, native objects and script objects for the shell-core tests.

#ifndef ROUTER_SRC_SCRIPT_RUNNER_SRC_UTILS_TESTS_TEST_OBJECTS_H_
#define ROUTER_SRC_SCRIPT_RUNNER_SRC_UTILS_TESTS_TEST_OBJECTS_H_

#include <initializer_list>
#include <locale>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "native_wrappers/polyglot_object.h"
#include "native_wrappers/polyglot_object_bridge.h"

namespace shcore::test {

// The test definition of Polyglot_object names every script object this.
inline constexpr const char* k_test_script_class = "TestScriptObject";

// A native object that overrides only its class name.
class Plain_bridge : public polyglot::Object_bridge {
 public:
  [[nodiscard]] std::string class_name() const override { return "Plain"; }
};

// A native object with properties and methods.
class Row_bridge : public polyglot::Object_bridge {
 public:
  [[nodiscard]] std::string class_name() const override { return "Row"; }
  [[nodiscard]] const std::vector<std::string>* properties() const override {
    return &m_properties;
  }
  [[nodiscard]] const std::vector<std::string>* methods() const override { return &m_methods; }

 private:
  std::vector<std::string> m_properties{"length", "id"};
  std::vector<std::string> m_methods{"getField"};
};

inline Value array_of(std::vector<Value> elements) {
  return Value(std::make_shared<Value::Array_type>(std::move(elements)));
}

inline Value map_of(std::initializer_list<std::pair<const std::string, Value>> entries) {
  return Value(std::make_shared<Value::Map_type>(entries));
}

// A C++ locale that writes and reads numbers with a decimal comma.
struct Comma_numpunct : std::numpunct<char> {
  char do_decimal_point() const override { return ','; }
  char do_thousands_sep() const override { return '.'; }
  std::string do_grouping() const override { return "\3"; }
};

inline Value script_object() {
  return Value(
      std::make_shared<polyglot::Polyglot_object>(std::weak_ptr<polyglot::Polyglot_language>(),
                                                  nullptr, nullptr, nullptr, k_test_script_class));
}

}  // namespace shcore::test

#endif  // ROUTER_SRC_SCRIPT_RUNNER_SRC_UTILS_TESTS_TEST_OBJECTS_H_
