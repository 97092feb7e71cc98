// Reading with retries, all-or-error reads and full reads.
#include <unistd.h>

#include <cerrno>

#include "qn_error.h"
#include "qn_file.h"
#include "qn_flags.h"
#include "qn_sys_globals.h"
#include "qn_thread.h"
#include "qnsys/qn_file_internal.h"

ssize_t (*mock_read)(int fd, void* buffer, std::size_t count) = nullptr;

namespace {

void report_read_failure(int number, int fd) {
  // A copy: another thread may rename or close the descriptor while the report is formatted.
  char name[QN_FN_REFLEN];
  qnsys::copy_filename(fd, name, sizeof name);
  char text[128];
  qn_error(number, 0, name, qn_errno(), qn_strerror(text, sizeof text, qn_errno()));
}

}  // namespace

ssize_t qn_read(int fd, unsigned char* buffer, std::size_t count, int flags) {
  const bool all_or_error = (flags & (QN_READ_ALL | QN_READ_ALL_REPORT)) != 0;
  const bool full = (flags & QN_READ_FULL) != 0;
  const bool report = (flags & (QN_READ_ALL_REPORT | QN_FLAG_FATAL | QN_FLAG_REPORT)) != 0;
  ssize_t earlier = 0;  // bytes of the earlier rounds of a full read
  for (;;) {
    errno = 0;
    const ssize_t got =
        mock_read != nullptr ? mock_read(fd, buffer, count) : read(fd, buffer, count);
    if (got >= 0 && static_cast<std::size_t>(got) == count) {
      return all_or_error ? 0 : earlier + got;
    }
    // A full read goes on after a short one; only its end or a failure count as errors.
    if (full && got > 0) {
      buffer += got;
      count -= static_cast<std::size_t>(got);
      earlier += got;
      continue;
    }
    const int system_error = errno;
    set_qn_errno(system_error == 0 || (got != -1 && all_or_error) ? QN_HA_ERR_FILE_TOO_SHORT
                                                                  : system_error);
    if ((got == 0 || got == -1) && system_error == EINTR) continue;
    if (got == -1) {
      if (report) report_read_failure(QN_EE_READ, fd);
      return -1;
    }
    if (all_or_error) {
      if (report) report_read_failure(QN_EE_EOFERR, fd);
      return -1;
    }
    return earlier + got;
  }
}
