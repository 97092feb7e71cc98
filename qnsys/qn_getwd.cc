// The working directory and its cache curr_dir.
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "qn_error.h"
#include "qn_flags.h"
#include "qn_path.h"
#include "qn_strings.h"
#include "qn_sys_globals.h"
#include "qn_thread.h"

namespace {

void fail_getwd(int error, int flags) {
  set_qn_errno(error);
  if ((flags & QN_FLAG_REPORT) != 0) {
    char text[128];
    qn_error(QN_EE_GETWD, 0, error, qn_strerror(text, sizeof text, error));
  }
}

}  // namespace

extern "C" {

int qn_getwd(char* buffer, size_t size, int flags) {
  if (size == 0) return -1;
  if (curr_dir[0] != '\0') {
    // A cut working directory would name another directory.
    if (std::strlen(curr_dir) >= size) {
      fail_getwd(ERANGE, flags);
      return -1;
    }
    strmake(buffer, curr_dir, size - 1);
    return 0;
  }
  if (size == 1) return -1;
  // Two bytes spare: one for the '/' added below.
  if (size < 3 || getcwd(buffer, size - 2) == nullptr) {
    fail_getwd(size < 3 ? ERANGE : errno, flags);
    return -1;
  }
  std::size_t length = std::strlen(buffer);
  if (length == 0 || buffer[length - 1] != '/') {
    buffer[length++] = '/';
    buffer[length] = '\0';
  }
  // A cut copy would name another directory: one that does not fit stays uncached.
  if (length < QN_FN_REFLEN) std::memcpy(curr_dir, buffer, length + 1);
  return 0;
}

int qn_setwd(const char* dir, int flags) {
  const bool root = dir[0] == '\0' || (dir[0] == '/' && dir[1] == '\0');
  if (chdir(root ? "/" : dir) != 0) {
    set_qn_errno(errno);
    if ((flags & QN_FLAG_REPORT) != 0) {
      char text[128];
      qn_error(QN_EE_SETWD, 0, dir, qn_errno(), qn_strerror(text, sizeof text, qn_errno()));
    }
    return -1;
  }
  // Only an absolute path names the new directory as given; a "~/" path is not expanded
  // by the system, and a cut path would name another directory.
  const std::size_t length = std::strlen(dir);
  const std::size_t cached = length + (length != 0 && dir[length - 1] != '/' ? 1 : 0);
  if (dir[0] != '/' || cached > QN_FN_REFLEN - 1) {
    curr_dir[0] = '\0';
    return 0;
  }
  std::memcpy(curr_dir, dir, length);
  curr_dir[length] = '/';
  curr_dir[cached] = '\0';
  return 0;
}

}  // extern "C"
