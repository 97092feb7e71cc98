/*
 * Publishes one unchanging set of callbacks through an atomic pointer, which writing, flushing and
 * the fatal path each load once and then use without a lock.
 */
#include "script_engine/platform/runtime_log.h"

#include <unistd.h>

namespace scriptrunner::platform {

RuntimeLog::~RuntimeLog() { delete handlers_.load(); }

bool RuntimeLog::register_handlers(poly_log_callback log, poly_flush_callback flush,
                                   poly_fatal_error_callback fatal, void* data) {
  auto* handlers = new Handlers{log, flush, fatal, data};
  const Handlers* expected = nullptr;
  // The exchange succeeds only while the pointer is still null, so of two racing registrations one
  // wins, and the other frees its own copy and returns false. A stored set is never replaced, so
  // readers may keep using it until the destructor runs.
  if (handlers_.compare_exchange_strong(expected, handlers)) return true;
  delete handlers;
  return false;
}

void RuntimeLog::write(std::string_view text) const {
  const Handlers* handlers = handlers_.load();
  if (handlers != nullptr && !text.empty()) handlers->log(text.data(), text.size(), handlers->data);
}

void RuntimeLog::flush() const {
  const Handlers* handlers = handlers_.load();
  if (handlers != nullptr) handlers->flush(handlers->data);
}

void RuntimeLog::fatal_exit(IsolateThread* crashed) const {
  const Handlers* handlers = handlers_.load();
  if (handlers != nullptr) {
    if (crashed != nullptr) crashed->mark_crashed();  // seq_cst: seen before the callback runs
    handlers->fatal(handlers->data);
  }
  // Other threads may still run scripts: exit handlers and static destructors must not run.
  _exit(kFatalExitStatus);
}

}  // namespace scriptrunner::platform
