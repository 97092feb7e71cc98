/*
 * Collects output and errors in separate buffers that only grow, under one mutex, and returns
 * copies so that later writes cannot alter what a test holds; native objects get a null value.
 */
#include "languages/tests/test_language.h"

namespace shcore::polyglot::test {

poly_value Test_language::from_native_object(const std::shared_ptr<Object_bridge>&) const {
  return nullptr;
}

void Test_language::output_handler(const char* bytes, std::size_t length) {
  std::lock_guard lock(m_mutex);
  m_output.append(bytes, length);
}

void Test_language::error_handler(const char* bytes, std::size_t length) {
  std::lock_guard lock(m_mutex);
  m_errors.append(bytes, length);
}

std::string Test_language::output() const {
  std::lock_guard lock(m_mutex);
  return m_output;
}

std::string Test_language::errors() const {
  std::lock_guard lock(m_mutex);
  return m_errors;
}

}  // namespace shcore::polyglot::test
