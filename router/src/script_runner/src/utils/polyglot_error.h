// The binding's error model. Polyglot_generic_error is a failure of the binding itself with
// no engine status behind it. Polyglot_error is every failed engine call and every script
// exception that reaches native code: its message and, as far as the engine tells them, the
// error's type, source, line, column, offending source line, code and script backtrace, and
// whether the script was interrupted or ran out of heap.
//
// An error is built on the thread of the failed call, right after it: it reads that
// thread's last error or pending exception. Once built it is plain data and may travel to
// any thread.

#ifndef ROUTER_SRC_SCRIPT_RUNNER_SRC_UTILS_POLYGLOT_ERROR_H_
#define ROUTER_SRC_SCRIPT_RUNNER_SRC_UTILS_POLYGLOT_ERROR_H_

#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "script_runner_value.h"
#include "scriptrunner/poly_api.h"

namespace shcore::polyglot {

class Polyglot_generic_error : public std::exception {
 public:
  explicit Polyglot_generic_error(const std::string& message) : m_message(message) {}

  [[nodiscard]] const char* what() const noexcept override { return m_message.c_str(); }
  virtual void set_message(const std::string& message) { m_message = message; }

 protected:
  Polyglot_generic_error() = default;

  std::string m_message;
};

class Polyglot_error : public Polyglot_generic_error {
 public:
  // From a failed engine call on `thread`: the pending script exception for
  // poly_pending_exception, otherwise the thread's last-error record. Throws
  // Polyglot_generic_error when neither can be read.
  Polyglot_error(poly_thread thread, int64_t status);
  // From a script exception handle.
  Polyglot_error(poly_thread thread, poly_exception_handle exception);

  Polyglot_error(Polyglot_error&& other) noexcept;
  Polyglot_error& operator=(Polyglot_error&& other) noexcept;
  Polyglot_error(const Polyglot_error&) = delete;
  Polyglot_error& operator=(const Polyglot_error&) = delete;
  ~Polyglot_error() override = default;

  // A message beginning with "Garbage-collected heap size exceeded." also marks the error
  // as resource exhaustion.
  void set_message(const std::string& message) override;

  [[nodiscard]] const std::optional<std::string>& type() const { return m_type; }
  [[nodiscard]] const std::optional<std::uint64_t>& line() const { return m_line; }
  [[nodiscard]] const std::optional<std::uint64_t>& column() const { return m_column; }
  [[nodiscard]] const std::optional<std::string>& source_line() const { return m_source_line; }
  [[nodiscard]] const std::optional<std::int64_t>& code() const { return m_code; }
  [[nodiscard]] const std::optional<std::string>& source() const { return m_source; }
  [[nodiscard]] const std::vector<std::string>& backtrace() const { return m_backtrace; }
  [[nodiscard]] bool is_interrupted() const { return m_interrupted; }
  [[nodiscard]] bool is_resource_exhausted() const { return m_resource_exhausted; }

  [[nodiscard]] bool is_syntax_error() const;

  // The display text: the message, the type and code, and unless `compact` is set and the
  // backtrace has fewer than two frames, the location, frames and source line with a caret.
  // Empty for an empty message.
  [[nodiscard]] std::string format(bool compact = false) const;

  // A new map of "message" and every field that is set: what travels into a script as the
  // cause of an error and is read back when that error returns.
  [[nodiscard]] std::shared_ptr<shcore::Value::Map_type> data() const;

  // Reads type, source, line and message out of an engine error text ("TypeError: x",
  // "SyntaxError: <source>:<line>:<column> <text>", "...(<source>:<line>)").
  void parse_and_translate(const std::string& text);

 protected:
  // An error with no fields set, for errors made up from text alone.
  Polyglot_error() = default;

  std::optional<std::string> m_type;
  std::optional<std::uint64_t> m_line;
  std::optional<std::uint64_t> m_column;
  std::optional<std::string> m_source_line;
  std::optional<std::int64_t> m_code;
  std::optional<std::string> m_source;
  std::vector<std::string> m_backtrace;
  bool m_interrupted = false;
  bool m_resource_exhausted = false;

 private:
  void read_exception(poly_thread thread, poly_exception_handle exception);
  void read_cause(poly_thread thread, poly_exception_handle exception);
  void apply_cause(const shcore::Value::Map_type& cause);
};

// Throws the Polyglot_error of an engine call on `thread` that did not succeed.
inline void check_status(poly_thread thread, int64_t status) {
  if (status != poly_ok) throw Polyglot_error(thread, status);
}

}  // namespace shcore::polyglot

#endif  // ROUTER_SRC_SCRIPT_RUNNER_SRC_UTILS_POLYGLOT_ERROR_H_
