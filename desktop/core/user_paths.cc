/*
 * Builds path strings in three layers: the home directory, the data directory in it, and
 * configuration paths below that.
 */
#include "desktop/core/user_paths.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace craftdeck {

namespace {
constexpr std::string_view kDataDirectoryName = ".quarnsh-cd";
}  // namespace

std::string home_directory() {
  if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
    return home;
  }
  // Holds the text that pw_dir points into, so it must live until the return has copied it.
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* found = nullptr;
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
      found->pw_dir != nullptr) {
    return found->pw_dir;
  }
  return "/";
}

std::string program_data_directory() {
  std::string path = home_directory();
  // A home of "/" gives "/.quarnsh-cd", without a doubled slash.
  if (path.empty() || path.back() != '/') path += '/';
  path += kDataDirectoryName;
  return path;
}

std::string Common::getUserConfigPath(std::initializer_list<std::string_view> components) {
  std::string path = program_data_directory();
  path.append("/").append(kDataDirectoryName);
  // An empty list gives the doubled directory itself.
  for (std::string_view component : components) path.append("/").append(component);
  return path;
}

}  // namespace craftdeck
