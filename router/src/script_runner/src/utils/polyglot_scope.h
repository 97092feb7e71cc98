// Polyglot_scope: one handle scope of a thread, open while the object lives. Handles made on
// the thread meanwhile die when it closes. Scopes of one thread close in reverse order of
// opening; used on its thread only.

#ifndef ROUTER_SRC_SCRIPT_RUNNER_SRC_UTILS_POLYGLOT_SCOPE_H_
#define ROUTER_SRC_SCRIPT_RUNNER_SRC_UTILS_POLYGLOT_SCOPE_H_

#include "scriptrunner/poly_api.h"

namespace shcore::polyglot {

class Polyglot_scope {
 public:
  // Opens the scope; Polyglot_error on failure.
  explicit Polyglot_scope(poly_thread thread);
  Polyglot_scope(const Polyglot_scope&) = delete;
  Polyglot_scope& operator=(const Polyglot_scope&) = delete;
  ~Polyglot_scope() { close(); }

  // Closes the scope once; a failure is logged and leaves it open.
  void close();

 private:
  poly_thread m_thread;
  bool m_open = false;
};

}  // namespace shcore::polyglot

#endif  // ROUTER_SRC_SCRIPT_RUNNER_SRC_UTILS_POLYGLOT_SCOPE_H_
