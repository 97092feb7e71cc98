/*
 * Gives each wrapper test a common context with an initialized language over it, ways to run
 * scripts there, and a teardown that ends the language before the context.
 */
#include "native_wrappers/tests/wrapper_test_support.h"

#include "utils/polyglot_error.h"
#include "utils/polyglot_scope.h"

namespace shcore::polyglot::test {

void Wrapper_fixture::SetUp() {
  m_common.initialize({});
  m_language = make_language();
}

void Wrapper_fixture::TearDown() {
  finalize_language();
  m_common.finalize();
}

std::shared_ptr<Counting_language> Wrapper_fixture::make_language() {
  auto language = std::make_shared<Counting_language>(&m_common);
  language->initialize();
  return language;
}

void Wrapper_fixture::finalize_language() {
  // A test may already have finalized and dropped the language, and TearDown calls this again.
  if (!m_language) return;
  m_language->finalize();
  m_language.reset();
}

shcore::Value Wrapper_fixture::run(const std::string& code) { return m_language->execute(code); }

std::string Wrapper_fixture::text(const std::string& code) { return run(code).descr(); }

void Wrapper_fixture::set_function(const std::string& name, poly_callback callback, void* data) {
  // The new function is only a local handle, so the scope must stay open until set_global has
  // stored it.
  const Polyglot_scope scope(m_language->thread());
  poly_value function = nullptr;
  const poly_status status =
      poly_create_function(m_language->thread(), m_language->context(), callback, data, &function);
  if (status != poly_ok) throw Polyglot_error(m_language->thread(), status);
  m_language->set_global(name, function);
}

}  // namespace shcore::polyglot::test
