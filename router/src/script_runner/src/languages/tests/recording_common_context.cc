/*
 * Records what reaches the handlers so that a test can read it later. The handlers and the readers
 * share one mutex, and the log is returned as a copy, so a call arriving on another thread cannot
 * change what a test is reading. Echoing happens before the lock is taken.
 */
#include "languages/tests/recording_common_context.h"

#include <unistd.h>

#include "utils/polyglot_error.h"

namespace shcore::polyglot::test {

void Recording_common_context::echo(const char* bytes, std::size_t length) const {
  // The negation uses the result of write, which a plain cast to void does not always do well
  // enough to silence the unused-result warning.
  if (m_options.echo_to_stderr) (void)!::write(STDERR_FILENO, bytes, length);
}

void Recording_common_context::fatal_error() {
  constexpr char kLine[] = "fatal_error\n";
  echo(kLine, sizeof(kLine) - 1);
  std::lock_guard lock(m_mutex);
  ++m_fatal_errors;
}

void Recording_common_context::flush() {
  std::lock_guard lock(m_mutex);
  ++m_flushes;
}

void Recording_common_context::log(const char* bytes, std::size_t length) {
  constexpr char kPrefix[] = "log: ";
  echo(kPrefix, sizeof(kPrefix) - 1);
  echo(bytes, length);
  std::lock_guard lock(m_mutex);
  m_log.append(bytes, length);
}

poly_engine Recording_common_context::create_engine() {
  if (!m_options.with_engine) return Polyglot_common_context::create_engine();
  poly_engine engine = nullptr;
  if (const poly_status status = poly_create_engine(thread(), &engine); status != poly_ok) {
    throw Polyglot_error(thread(), status);
  }
  return engine;
}

std::string Recording_common_context::log_text() const {
  std::lock_guard lock(m_mutex);
  return m_log;
}

int Recording_common_context::fatal_errors() const {
  std::lock_guard lock(m_mutex);
  return m_fatal_errors;
}

int Recording_common_context::flushes() const {
  std::lock_guard lock(m_mutex);
  return m_flushes;
}

int Recording_common_context::set_isolate_params(poly_isolate_params* params, int argc,
                                                 char** argv) {
  Isolate_params seen{.argc = argc, .argv = {}};
  for (int i = 0; i < argc; ++i) {
    // A null element is kept as an empty optional, since building a std::string from a null
    // pointer is not allowed.
    seen.argv.push_back(argv[i] == nullptr ? std::nullopt : std::optional<std::string>(argv[i]));
  }
  m_isolate_params = std::move(seen);
  return Polyglot_common_context::set_isolate_params(params, argc, argv);
}

}  // namespace shcore::polyglot::test
