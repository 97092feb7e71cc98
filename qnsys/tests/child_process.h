// Runs a test body in a forked child, for tests that change process-wide state.
#ifndef QNSYS_TESTS_CHILD_PROCESS_H_
#define QNSYS_TESTS_CHILD_PROCESS_H_

#include <functional>

namespace qnsys_test {

// Runs body in a child process and fails the calling test unless the child ends normally
// without a failed expectation. The child's failures are printed as they happen.
void expect_in_child(const std::function<void()>& body);

// Ends the child process of expect_in_child so that the calling test counts as skipped.
[[noreturn]] void skip_in_child(const char* reason);

}  // namespace qnsys_test

#endif  // QNSYS_TESTS_CHILD_PROCESS_H_
