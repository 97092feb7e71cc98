/*
 * Implements symbolic link reading and deletion with the POSIX calls, and notes the arguments in
 * one shared record before acting, so that tests can inspect them even when the call fails.
 */
#include "qnsys/tests/program_file_services.h"

#include <unistd.h>

#include <cerrno>

#include "qn_sys_globals.h"
#include "qn_thread.h"
#include "qnsys/qn_rm_dir_w_symlink.h"

namespace qnsys_test {

File_service_calls& file_service_calls() {
  static File_service_calls calls;
  return calls;
}

}  // namespace qnsys_test

qn_psi_key key_file_misc = 0;

int qn_readlink(char* to, const char* path, int flags) {
  qnsys_test::file_service_calls().readlink_flags.push_back(flags);
  // One byte is held back because readlink does not terminate the text.
  const ssize_t length = readlink(path, to, QN_FN_REFLEN - 1);
  if (length >= 0) {
    to[length] = '\0';
    return 0;
  }
  // EINVAL means that path exists but is no symbolic link: answered as 1, with qn_errno untouched.
  if (errno == EINVAL) return 1;
  set_qn_errno(errno);
  return -1;
}

int qn_delete(const char* path, int flags) {
  qnsys_test::File_service_calls& calls = qnsys_test::file_service_calls();
  calls.deleted.push_back(path);
  calls.delete_flags.push_back(flags);
  if (calls.fail_delete) {
    set_qn_errno(EPERM);
    return -1;
  }
  if (unlink(path) == 0) return 0;
  set_qn_errno(errno);
  return -1;
}
