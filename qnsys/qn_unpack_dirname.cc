// Expanding "~" and "~user" at the start of path names.
#include <cstring>
#include <new>
#include <string_view>

#include "qn_path.h"
#include "qn_strings.h"
#include "qn_sys_globals.h"
#include "qn_user.h"

namespace {

constexpr std::size_t kLongest = QN_FN_REFLEN - 1;

// Replaces the first `replaced` bytes of path (of length `length`) by directory without its
// trailing '/', when the result fits; answers the new length.
std::size_t replace_prefix(char* path, std::size_t length, std::size_t replaced,
                           std::string_view directory) {
  if (!directory.empty() && directory.back() == '/') directory.remove_suffix(1);
  const std::size_t rest = length - replaced;
  if (directory.size() + rest > kLongest) return length;
  std::memmove(path + directory.size(), path + replaced, rest + 1);
  std::memcpy(path, directory.data(), directory.size());
  return directory.size() + rest;
}

// The home directory of user into home (QN_FN_REFLEN bytes); false when the user has none
// that fits, or the lookup ran out of memory (no exception leaves the C functions).
bool home_of(const char* user, char* home) {
  try {
    const UserPasswdRecord record = qn_getpwnam(user);
    if (record.pw_dir.empty() || record.pw_dir.size() > kLongest) return false;
    std::memcpy(home, record.pw_dir.c_str(), record.pw_dir.size() + 1);
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

}  // namespace

extern "C" {

size_t unpack_dirname(char* to, const char* from) {
  char path[QN_FN_REFLEN];
  std::size_t length = normalize_dirname(path, from);
  if (path[0] == '~') {
    if (path[1] == '/') {
      if (home_dir != nullptr && home_dir[0] != '\0') {
        length = replace_prefix(path, length, 1, home_dir);
      }
    } else {
      const char* slash = std::strchr(path + 1, '/');
      const std::size_t name_end =
          slash != nullptr ? static_cast<std::size_t>(slash - path) : length;
      char user[QN_FN_REFLEN];
      strmake(user, path + 1, name_end - 1);
      char home[QN_FN_REFLEN];
      if (home_of(user, home)) length = replace_prefix(path, length, name_end, home);
    }
  }
  return system_filename(to, path);
}

size_t unpack_filename(char* to, const char* from) {
  char path[QN_FN_REFLEN];
  std::size_t directory_length;
  const std::size_t length = dirname_part(path, from, &directory_length);
  const std::size_t unpacked = unpack_dirname(path, path);
  const char* file = from + length;
  if (unpacked + std::strlen(file) < QN_FN_REFLEN) {
    std::strcpy(path + unpacked, file);
    return system_filename(to, path);
  }
  return system_filename(to, from);
}

}  // extern "C"
