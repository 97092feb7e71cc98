// Expanding "~" and "~user" at the start of path names.
#include <cstring>
#include <string>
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
      const std::string user(path + 1, name_end - 1);
      const UserPasswdRecord record = qn_getpwnam(user.c_str());
      if (!record.pw_dir.empty()) length = replace_prefix(path, length, name_end, record.pw_dir);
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
