// Removing a directory through a symbolic link.
#include "qnsys/qn_rm_dir_w_symlink.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "qn_flags.h"
#include "qn_path.h"
#include "qn_sys_globals.h"
#include "qn_thread.h"

namespace {

constexpr std::size_t kLongestPath = QN_FN_REFLEN - 1;

void drop_trailing_slash(char* path) {
  const std::size_t length = std::strlen(path);
  if (length > 0 && path[length - 1] == '/') path[length - 1] = '\0';
}

// A failure to remove the directory counts only when the caller asked for it.
bool removal_failed(int error_number, bool send_error, bool& error) {
  if (!send_error) return false;
  error = true;
  set_qn_errno(error_number);
  return true;
}

// A relative link target, which the system takes from the link's own directory (not from
// the working directory), as a path: in place of target when it fits, else false.
bool resolve_link_target(const char* link_path, char* target) {
  if (target[0] == '/') return true;
  const std::size_t directory = dirname_length(link_path);
  const std::size_t length = std::strlen(target);
  if (directory + length > kLongestPath) return false;
  std::memmove(target + directory, target, length + 1);
  std::memcpy(target, link_path, directory);
  return true;
}

int delete_link(const char* path, int flags) {
  QN_PSI_FILE_LOCKER_STATE state{};
  QN_PSI_FILE_LOCKER* locker =
      psi_file_service->name_locker(&state, key_file_misc, QN_PSI_FILE_DELETE, path, &state);
  if (locker != nullptr) psi_file_service->start_close_wait(locker, __FILE__, __LINE__);
  const int result = qn_delete(path, flags);
  if (locker != nullptr) psi_file_service->end_close_wait(locker, result);
  return result;
}

}  // namespace

bool qn_rm_dir_w_symlink(const char* directory_path, bool send_error, bool send_intermediate_errors,
                         bool& error) {
  // The runtime cuts longer paths, and a cut path can name another (empty) directory.
  if (std::strlen(directory_path) > kLongestPath) {
    return removal_failed(ENAMETOOLONG, send_error, error);
  }
  char path[QN_FN_REFLEN];
  unpack_filename(path, directory_path);
  drop_trailing_slash(path);

  char target[QN_FN_REFLEN];
  const int link = qn_readlink(target, path, send_intermediate_errors ? QN_FLAG_REPORT : 0);
  if (link < 0) return true;

  if (link != 0) return rmdir(path) != 0 && removal_failed(errno, send_error, error);
  if (!resolve_link_target(path, target)) return removal_failed(ENAMETOOLONG, send_error, error);
  // The target goes first: deleting the link first would lose the only path to a directory
  // that then turns out not to be removable.
  drop_trailing_slash(target);
  if (rmdir(target) != 0) return removal_failed(errno, send_error, error);
  const int delete_flags = send_error && send_intermediate_errors ? QN_FLAG_REPORT : 0;
  if (delete_link(path, delete_flags) != 0) return send_error;
  return false;
}
