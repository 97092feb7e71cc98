// File status with numbered reports.
#include <cerrno>

#include "qn_dir.h"
#include "qn_error.h"
#include "qn_flags.h"
#include "qn_thread.h"

extern "C" {

struct stat* qn_stat(const char* path, struct stat* result, int flags) {
  if (stat(path, result) == 0) return result;
  set_qn_errno(errno);
  if ((flags & (QN_FLAG_REPORT | QN_FLAG_FATAL)) != 0) {
    char text[128];
    qn_error(QN_EE_STAT, 0, path, qn_errno(), qn_strerror(text, sizeof text, qn_errno()));
  }
  return nullptr;
}

int qn_fstat(int fd, struct stat* result) { return fstat(fd, result); }

}  // extern "C"
