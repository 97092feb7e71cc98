// File status with numbered reports.
#include <cerrno>

#include "qn_dir.h"
#include "qn_error.h"
#include "qn_flags.h"
#include "qn_thread.h"
#include "qnsys/qn_stat_internal.h"

namespace qnsys {

// Wraps stat and fstat: a failed qn_stat passes errno to fail_stat, which keeps it as the thread's
// error number and reports it only under the report or fatal flag.
void fail_stat(const char* path, int error, int flags) {
  set_qn_errno(error);
  if ((flags & (QN_FLAG_REPORT | QN_FLAG_FATAL)) != 0) {
    char text[128];
    qn_error(QN_EE_STAT, 0, path, error, qn_strerror(text, sizeof text, error));
  }
}

}  // namespace qnsys

extern "C" {

struct stat* qn_stat(const char* path, struct stat* result, int flags) {
  if (stat(path, result) == 0) return result;
  qnsys::fail_stat(path, errno, flags);
  return nullptr;
}

// A failure stays in errno alone; fail_stat is not involved.
int qn_fstat(int fd, struct stat* result) { return fstat(fd, result); }

}  // extern "C"
