// The path operations that are POSIX-specific: the root, "~" and the process environment.

#include "utils/utils_path.h"

#include <errno.h>
#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <stdexcept>
#include <string_view>

#include "utils/utils_system.h"

namespace shcore::path {

namespace {

// Splits and normalizes path names by POSIX rules and answers questions that need the process
// environment or the password database. The lexical functions work on views into the caller's
// string and copy only the result. Both forms of home can end in passwd_home; expand_user builds
// on them, and is_absolute on expand_user, so even that test may read HOME or a password entry.
constexpr std::size_t k_first_cwd_size = 1024;
constexpr std::size_t k_first_passwd_size = 1024;
constexpr std::size_t k_max_passwd_size = std::size_t{1} << 20;

// The home directory of the password entry that `lookup(entry, buffer, size, result)`
// finds, growing the buffer while the entry does not fit; "" when there is none.
template <typename Lookup>
std::string passwd_home(const Lookup& lookup) {
  std::string buffer(k_first_passwd_size, '\0');
  for (;;) {
    passwd entry{};
    passwd* found = nullptr;
    const int error = lookup(&entry, buffer.data(), buffer.size(), &found);
    // Doubling from 1024 bytes stops at 1 MiB; an entry that still does not fit there is treated
    // like a missing one.
    if (error == ERANGE && buffer.size() < k_max_passwd_size) {
      buffer.resize(buffer.size() * 2);
      continue;
    }
    if (error != 0 || found == nullptr || found->pw_dir == nullptr) return {};
    // pw_dir points into the local buffer, so the text is copied into the returned string before
    // the buffer goes away.
    return found->pw_dir;
  }
}

// The path without its trailing separators; a path of separators only keeps one.
std::string_view without_trailing_separators(std::string_view path) {
  const std::size_t last = path.find_last_not_of('/');
  // Taking the minimum keeps "" empty while "///" becomes "/".
  if (last == std::string_view::npos) return path.substr(0, std::min<std::size_t>(path.size(), 1));
  return path.substr(0, last + 1);
}

}  // namespace

std::pair<std::string, std::string> splitdrive(const std::string& path) { return {{}, path}; }

std::string dirname(const std::string& path) {
  if (path.empty()) return ".";
  const std::string_view trimmed = without_trailing_separators(path);
  if (trimmed == "/") return "/";
  const std::size_t last_separator = trimmed.rfind('/');
  if (last_separator == std::string_view::npos) return ".";
  // Skips the whole run of separators before the last component: "a//b" gives "a". For "/usr"
  // nothing precedes the run, so the root is returned.
  const std::size_t directory_end = trimmed.find_last_not_of('/', last_separator);
  if (directory_end == std::string_view::npos) return "/";
  return std::string(trimmed.substr(0, directory_end + 1));
}

std::string basename(const std::string& path) {
  const std::string_view trimmed = without_trailing_separators(path);
  if (trimmed == "/") return "/";
  const std::size_t last_separator = trimmed.rfind('/');
  return std::string(last_separator == std::string_view::npos ? trimmed
                                                              : trimmed.substr(last_separator + 1));
}

std::string normalize(const std::string& path) {
  if (path.empty()) return ".";
  const bool absolute = path.front() == '/';
  // These views point into `path`, so they are valid only while it is unchanged.
  std::vector<std::string_view> kept;
  std::string_view rest = path;
  while (!rest.empty()) {
    const std::size_t end = std::min(rest.find('/'), rest.size());
    const std::string_view component = rest.substr(0, end);
    // The last component has no separator after it, so end + 1 would pass the end of `rest`; the
    // minimum prevents that.
    rest.remove_prefix(std::min(end + 1, rest.size()));
    if (component.empty() || component == ".") continue;
    if (component == "..") {
      // A kept ".." is not cancelled by another one. "a/../../b" drops "a", keeps the second ".."
      // and gives "../b"; "/a/../../b" gives "/b", since nothing lies above the root.
      if (!kept.empty() && kept.back() != "..") {
        kept.pop_back();
        continue;
      }
      if (absolute) continue;
    }
    kept.push_back(component);
  }

  // POSIX leaves the meaning of exactly two leading slashes to the system, so they stay.
  std::string result;
  // Counts the leading slashes: "//a" keeps two, while "/a" and "///a" both start with one. The
  // minimum covers paths of slashes only, where the search finds nothing.
  if (absolute) result = std::min(path.find_first_not_of('/'), path.size()) == 2 ? "//" : "/";
  for (std::size_t i = 0; i < kept.size(); ++i) {
    if (i > 0) result.push_back('/');
    result.append(kept[i]);
  }
  return result.empty() ? "." : result;
}

std::string home() {
  // A HOME that is set but empty is returned as "", without a password lookup; expand_user then
  // leaves the path as it is.
  if (const char* value = std::getenv("HOME")) return value;
  const uid_t uid = ::getuid();
  return passwd_home([uid](passwd* entry, char* buffer, std::size_t size, passwd** found) {
    return ::getpwuid_r(uid, entry, buffer, size, found);
  });
}

std::string home(const std::string& user) {
  return passwd_home([&user](passwd* entry, char* buffer, std::size_t size, passwd** found) {
    return ::getpwnam_r(user.c_str(), entry, buffer, size, found);
  });
}

std::string expand_user(const std::string& path) {
  if (path.empty() || path.front() != '~') return path;
  // For "~bob/x" the segment ends at 4, so the user is "bob" and "/x" is appended to the
  // directory. A lone "~" gives an empty user, which selects the current one.
  const std::size_t segment_end = std::min(path.find('/'), path.size());
  const std::string user = path.substr(1, segment_end - 1);
  const std::string directory = user.empty() ? home() : home(user);
  if (directory.empty()) return path;
  return directory + path.substr(segment_end);
}

bool is_absolute(const std::string& path) {
  if (path.empty()) return false;
  // front() needs a non-empty string: expand_user returns either the non-empty path or a text
  // starting with a non-empty directory.
  return expand_user(path).front() == '/';
}

// access follows symbolic links, so a link whose target is missing counts as absent. A leading "~"
// is not expanded here.
bool exists(const std::string& path) { return ::access(path.c_str(), F_OK) == 0; }

std::string tmpdir() {
  const char* value = std::getenv("TMPDIR");
  return value == nullptr ? std::string("/var/tmp/") : std::string(value);
}

std::string getcwd() {
  // Linux paths can be longer than the first buffer, so it grows until the path fits.
  std::string buffer(k_first_cwd_size, '\0');
  while (::getcwd(buffer.data(), buffer.size()) == nullptr) {
    const int error = errno;
    if (error != ERANGE) {
      throw std::runtime_error("Failed to get current working directory: " +
                               errno_to_string(error));
    }
    buffer.resize(buffer.size() * 2);
  }
  // Cuts the zero padding after the path, which would otherwise remain part of the string.
  buffer.resize(std::char_traits<char>::length(buffer.c_str()));
  return buffer;
}

}  // namespace shcore::path
