// A common context for tests: it records what its three handlers receive and the argument
// vector that reaches the engine, and can echo the handlers to standard error (what a death
// test sees of a child process).

#ifndef ROUTER_SRC_SCRIPT_RUNNER_SRC_LANGUAGES_TESTS_RECORDING_COMMON_CONTEXT_H_
#define ROUTER_SRC_SCRIPT_RUNNER_SRC_LANGUAGES_TESTS_RECORDING_COMMON_CONTEXT_H_

#include <cstddef>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "languages/polyglot_common_context.h"

namespace shcore::polyglot::test {

class Recording_common_context : public Polyglot_common_context {
 public:
  // The isolate arguments as they reached the engine: the count, and each element (empty
  // for a null pointer).
  struct Isolate_params {
    int argc = 0;
    std::vector<std::optional<std::string>> argv;
  };

  struct Options {
    bool echo_to_stderr = false;  // also write each handler call to standard error
    bool with_engine = false;     // create_engine makes a shared engine
  };

  Recording_common_context() = default;
  explicit Recording_common_context(Options options) : m_options(options) {}

  void fatal_error() override;
  void flush() override;
  void log(const char* bytes, std::size_t length) override;
  poly_engine create_engine() override;

  [[nodiscard]] std::string log_text() const;
  [[nodiscard]] int fatal_errors() const;
  [[nodiscard]] int flushes() const;
  [[nodiscard]] const std::optional<Isolate_params>& isolate_params() const {
    return m_isolate_params;
  }

 protected:
  int set_isolate_params(poly_isolate_params* params, int argc, char** argv) override;

 private:
  void echo(const char* bytes, std::size_t length) const;

  Options m_options;
  mutable std::mutex m_mutex;
  std::string m_log;
  int m_fatal_errors = 0;
  int m_flushes = 0;
  std::optional<Isolate_params> m_isolate_params;
};

}  // namespace shcore::polyglot::test

#endif  // ROUTER_SRC_SCRIPT_RUNNER_SRC_LANGUAGES_TESTS_RECORDING_COMMON_CONTEXT_H_
