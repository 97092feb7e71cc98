// Waiting after a disk-full error.
#include <unistd.h>

#include "qn_error.h"
#include "qn_file.h"
#include "qn_sys_globals.h"
#include "qn_thread.h"

namespace {

// Reports a full disk on every tenth call by error count, then waits a minute in one-second steps
// so that a kill ends the wait early.
constexpr int kRetrySeconds = 60;
constexpr int kReprintSeconds = 600;
constexpr int kReportEvery = 10;

}  // namespace

void wait_for_free_space(const char* filename, int errors) {
  // Counts 0, 10 and 20 report; ten waits of 60 seconds make the 600 announced.
  if (errors % kReportEvery == 0) {
    char text[128];
    qn_message_local(QN_LOG_ERROR, QN_EE_DISK_FULL_WITH_RETRY_MSG, filename, qn_errno(),
                     qn_strerror(text, sizeof text, qn_errno()), kRetrySeconds, kReprintSeconds);
  }
  for (int second = 1; second <= kRetrySeconds; ++second) {
    sleep(1);
    if (second < kRetrySeconds && is_killed_hook != nullptr && is_killed_hook(nullptr) != 0) return;
  }
}
