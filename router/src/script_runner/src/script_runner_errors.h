// The exceptions that execute throws besides std::runtime_error for an error result.

#ifndef ROUTER_SRC_SCRIPT_RUNNER_SRC_SCRIPT_RUNNER_ERRORS_H_
#define ROUTER_SRC_SCRIPT_RUNNER_SRC_SCRIPT_RUNNER_ERRORS_H_

#include <stdexcept>
#include <string>

#include "script_runner_export.h"

namespace script_runner {

// No result came within the call's timeout. Always "Timeout".
class SCRIPT_RUNNER_EXPORT TimeoutError : public std::runtime_error {
 public:
  TimeoutError() : std::runtime_error("Timeout") {}
};

// The context's heap ran out; the text is the error result. The context has stopped.
class SCRIPT_RUNNER_EXPORT MemoryError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace script_runner

#endif  // ROUTER_SRC_SCRIPT_RUNNER_SRC_SCRIPT_RUNNER_ERRORS_H_
