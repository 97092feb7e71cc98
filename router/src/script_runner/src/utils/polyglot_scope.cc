/*
 * Ties an engine handle scope to an object's lifetime: the constructor opens it or throws, and
 * close() clears m_open after the engine agrees, so the destructor retries a close that failed
 * earlier.
 */
#include "utils/polyglot_scope.h"

#include "utils/polyglot_error.h"
#include "utils/polyglot_utils.h"

namespace shcore::polyglot {

Polyglot_scope::Polyglot_scope(poly_thread thread) : m_thread(thread) {
  if (const poly_status status = poly_open_handle_scope(m_thread); status != poly_ok) {
    throw Polyglot_error(m_thread, status);
  }
  m_open = true;
}

void Polyglot_scope::close() {
  if (!m_open) return;
  if (const poly_status status = poly_close_handle_scope(m_thread); status != poly_ok) {
    log_binding_error("%s", Polyglot_error(m_thread, status).format(false).c_str());
    return;
  }
  m_open = false;
}

}  // namespace shcore::polyglot
