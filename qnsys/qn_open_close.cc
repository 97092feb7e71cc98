// Opening and closing registered descriptors.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <new>

#include "qn_error.h"
#include "qn_file.h"
#include "qn_flags.h"
#include "qn_sys_globals.h"
#include "qn_thread.h"
#include "qnsys/qn_file_internal.h"

namespace {

constexpr int kReportFlags = QN_FLAG_REPORT | QN_FLAG_FATAL;

}  // namespace

int qn_open(const char* path, int open_flags, int flags) {
  int fd;
  do {
    fd = open(path, open_flags, qn_umask);
  } while (fd < 0 && errno == EINTR);
  if (fd >= 0) {
    try {
      file_info::RegisterFilename(fd, path, file_info::OpenType::FILE_BY_OPEN);
    } catch (const std::bad_alloc&) {
      close(fd);  // the caller never learns the descriptor
      throw;
    }
    return fd;
  }
  set_qn_errno(errno);
  if ((flags & kReportFlags) != 0) {
    char text[128];
    qn_error(QN_EE_FILENOTFOUND, 0, path, qn_errno(), qn_strerror(text, sizeof text, qn_errno()));
  }
  return -1;
}

int qn_close(int fd, int flags) {
  char name[QN_FN_REFLEN];
  qnsys::copy_filename(fd, name, sizeof name);
  file_info::UnregisterFilename(fd);
  // No retry on EINTR: the descriptor is released even then, and closing it again could
  // close a descriptor that another thread has just opened.
  int result = close(fd);
  if (result != 0 && errno == EINTR) result = 0;
  if (result != 0) {
    set_qn_errno(errno);
    if ((flags & kReportFlags) != 0) {
      char text[128];
      qn_error(QN_EE_BADCLOSE, 0, name, qn_errno(), qn_strerror(text, sizeof text, qn_errno()));
    }
  }
  return result;
}
