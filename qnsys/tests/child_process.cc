/*
 * Runs a test body in a forked child, so that its changes to limits, descriptors and globals end
 * with that process, and turns the exit status into the parent's pass, skip or failure.
 */
#include "qnsys/tests/child_process.h"

#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>

namespace qnsys_test {
namespace {

constexpr int kSkipped = 77;

}  // namespace

void expect_in_child(const std::function<void()>& body) {
  // Output still buffered at the fork would be copied into the child and printed twice.
  std::fflush(stdout);
  std::fflush(stderr);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    body();
    std::fflush(stdout);
    std::fflush(stderr);
    // _exit passes over the exit handlers and static destructors inherited from the parent.
    _exit(::testing::Test::HasFailure() ? 1 : 0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status)) << "child ended by signal " << WTERMSIG(status);
  if (WIFEXITED(status) && WEXITSTATUS(status) == kSkipped) GTEST_SKIP();
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the child process reported failures";
}

void skip_in_child(const char* reason) {
  std::fprintf(stderr, "skipped: %s\n", reason);
  std::fflush(stderr);
  _exit(kSkipped);
}

}  // namespace qnsys_test
