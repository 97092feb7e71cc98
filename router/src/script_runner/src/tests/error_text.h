// The text of the exception that an action throws, for the executor's tests.

#ifndef ROUTER_SRC_SCRIPT_RUNNER_SRC_TESTS_ERROR_TEXT_H_
#define ROUTER_SRC_SCRIPT_RUNNER_SRC_TESTS_ERROR_TEXT_H_

#include <functional>
#include <string>

namespace script_runner::test {

// what() of the Error that `action` throws; "(no exception)" when it throws none.
template <typename Error>
std::string error_text(const std::function<void()>& action) {
  try {
    action();
  } catch (const Error& error) {
    return error.what();
  }
  return "(no exception)";
}

}  // namespace script_runner::test

#endif  // ROUTER_SRC_SCRIPT_RUNNER_SRC_TESTS_ERROR_TEXT_H_
