// Directory parts of path names, and plain path copies.
#include <cstring>

#include "qn_path.h"
#include "qn_strings.h"
#include "qn_sys_globals.h"

namespace {

// Longest directory copy: room for the '/' that may be added and the NUL.
constexpr std::size_t kLongestDirectory = QN_FN_REFLEN - 2;

}  // namespace

extern "C" {

// Counts up to and including the last '/': 5 for "/usr/lib", 0 for "lib".
size_t dirname_length(const char* path) {
  const char* slash = std::strrchr(path, '/');
  return slash != nullptr ? static_cast<size_t>(slash - path) + 1 : 0;
}

// Returns the length of the directory part within path, while to_length gets the length written to
// the output; the two can differ when convert_dirname cuts a long directory.
size_t dirname_part(char* to, const char* path, size_t* to_length) {
  const size_t length = dirname_length(path);
  *to_length = static_cast<size_t>(convert_dirname(to, path, path + length) - to);
  return length;
}

char* convert_dirname(char* to, const char* from, const char* from_end) {
  std::size_t length = kLongestDirectory;
  if (from_end != nullptr && static_cast<std::size_t>(from_end - from) <= kLongestDirectory) {
    length = static_cast<std::size_t>(from_end - from);
  }
  // strmake also stops at the NUL, so a null from_end takes the whole text. An empty result gets
  // no '/', which would turn it into the root.
  char* end = strmake(to, from, length);
  if (end != to && end[-1] != '/') {
    *end++ = '/';
    *end = '\0';
  }
  return end;
}

char* intern_filename(char* to, const char* from) {
  // Working from a copy lets to and from be the same buffer.
  char copy[QN_FN_REFLEN];
  strmake(copy, from, QN_FN_REFLEN - 1);
  size_t to_length;
  const size_t length = dirname_part(to, copy, &to_length);
  strmake(to + to_length, copy + length, QN_FN_REFLEN - 1 - to_length);
  return to;
}

size_t system_filename(char* to, const char* from) {
  return static_cast<size_t>(strmake(to, from, QN_FN_REFLEN - 1) - to);
}

bool test_if_hard_path(const char* path) {
  if (path[0] == '/') return true;
  // A "~/" path counts as absolute only when the home directory is absolute too.
  if (path[0] == '~' && path[1] == '/') return home_dir != nullptr && home_dir[0] == '/';
  return false;
}

bool has_path(const char* text) { return std::strchr(text, '/') != nullptr; }

}  // extern "C"
