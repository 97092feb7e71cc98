// The abort hook.
#include "qn_sys_globals.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>

namespace {

void announce_abort() { std::fputs("abort hook ran\n", stderr); }

TEST(qnsys_init, AbortCallsTheHookThenAborts) {
  EXPECT_EXIT(
      {
        set_qn_abort(&announce_abort);
        qn_abort();
      },
      testing::KilledBySignal(SIGABRT), "abort hook ran");
  // Each EXPECT_EXIT statement runs in a child process, so the hooks set there never reach this
  // process. Without a hook, SIGABRT must still follow.
  EXPECT_EXIT(
      {
        set_qn_abort(nullptr);
        qn_abort();
      },
      testing::KilledBySignal(SIGABRT), "");
}

}  // namespace
