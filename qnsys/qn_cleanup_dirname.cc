// Normalising directory names: doubled separators, "./" and "dir/../".
#include <cstring>
#include <string_view>

#include "qn_path.h"
#include "qn_strings.h"
#include "qn_sys_globals.h"

namespace {

constexpr std::ptrdiff_t kLongest = QN_FN_REFLEN - 1;

// The work buffer of cleanup_dirname. Positions are indices; `last` is the index of the last
// character kept (-1 when none) and `start` the first one that may still be removed.
class Path_cleaner {
 public:
  std::size_t clean(const char* from, char* to);

 private:
  void on_separator();
  void resolve_parent_reference();
  // Replaces the buffer's beginning, up to q, by text; false when text is empty. q becomes
  // the index of its last character, a trailing '/' skipped.
  bool replace_beginning(std::string_view text, std::ptrdiff_t& q);
  // Writes "/../" after q and keeps it.
  void keep_parent_reference(std::ptrdiff_t q);
  bool at_component_start(std::ptrdiff_t i) const {
    return i == start_ || (i > 0 && buffer_[i - 1] == '/');
  }

  // Room for the 511 characters of a path and for the four of a parent reference that is
  // kept after the longest home or working directory.
  char buffer_[QN_FN_REFLEN + 8];
  std::ptrdiff_t start_ = 0;
  std::ptrdiff_t last_ = -1;
};

std::size_t Path_cleaner::clean(const char* from, char* to) {
  for (const char* next = from; *next != '\0' && last_ + 1 < kLongest; ++next) {
    buffer_[++last_] = *next;
    if (*next == '/') on_separator();
  }
  const std::ptrdiff_t length = last_ + 1 < kLongest ? last_ + 1 : kLongest;
  std::memcpy(to, buffer_, static_cast<std::size_t>(length));
  to[length] = '\0';
  return static_cast<std::size_t>(length);
}

void Path_cleaner::on_separator() {
  const std::ptrdiff_t length = last_ - start_;
  const char* at = buffer_ + last_;
  if (length >= 4 && std::memcmp(at - 3, "/..", 3) == 0) {
    resolve_parent_reference();
  } else if (length == 2 && std::memcmp(buffer_ + start_, "..", 2) == 0) {
    start_ = last_ + 1;  // a leading "../" stays
  } else if (length > 0 && at[-1] == '/') {
    --last_;  // doubled separator
  } else if (length > 1 && at[-1] == '.' && at[-2] == '/') {
    last_ -= 2;  // "/./" becomes "/"
  } else if (last_ >= 2 && at[-1] == '~' && at[-2] == '/') {
    // Everything before a "/~/" goes: the path starts at the home directory.
    buffer_[0] = '~';
    buffer_[1] = '/';
    start_ = 0;
    last_ = 1;
  }
}

void Path_cleaner::resolve_parent_reference() {
  std::ptrdiff_t q = last_ - 4;  // the character before "/.."
  if (buffer_[q] == '~' && at_component_start(q)) {
    if (home_dir == nullptr || !replace_beginning(home_dir, q)) return;
  }
  if (q > 0 && q == start_ && buffer_[q] == '.') {
    // "./../" after the leading "../" run: one more leading "../".
    std::memcpy(buffer_ + q, "../", 3);
    last_ = q + 2;
    start_ = last_ + 1;
    return;
  }
  // Only a '.' that begins the text stands for the working directory.
  if (q == 0 && buffer_[q] == '.') {
    char working[QN_FN_REFLEN];
    if (qn_getwd(working, sizeof working, 0) != 0 || !replace_beginning(working, q)) return;
  }
  std::ptrdiff_t slash = q;
  while (slash >= start_ && buffer_[slash] != '/') --slash;
  if (slash >= start_) {
    const std::string_view component(buffer_ + slash + 1, static_cast<std::size_t>(q - slash));
    if (component.starts_with('~') || component == "..") {
      keep_parent_reference(q);
    } else {
      last_ = slash;  // the component and its "/.." vanish
    }
  } else if (buffer_[start_] == '~') {
    keep_parent_reference(q);
  } else {
    last_ = start_ - 1;
  }
}

bool Path_cleaner::replace_beginning(std::string_view text, std::ptrdiff_t& q) {
  if (text.empty()) return false;
  const std::size_t length = text.size() < kLongest - 1 ? text.size() : kLongest - 1;
  std::memcpy(buffer_, text.data(), length);
  q = static_cast<std::ptrdiff_t>(length) - 1;
  if (q > 0 && buffer_[q] == '/') --q;
  last_ = q;
  return true;
}

void Path_cleaner::keep_parent_reference(std::ptrdiff_t q) {
  std::memcpy(buffer_ + q + 1, "/../", 4);
  last_ = q + 4;
}

}  // namespace

extern "C" {

size_t cleanup_dirname(char* to, const char* from) { return Path_cleaner().clean(from, to); }

size_t normalize_dirname(char* to, const char* from) {
  char directory[QN_FN_REFLEN];
  intern_filename(directory, from);
  size_t length = std::strlen(directory);
  if (length != 0 && directory[length - 1] != '/') {
    if (length > QN_FN_REFLEN - 2) length = QN_FN_REFLEN - 2;
    directory[length] = '/';
    directory[length + 1] = '\0';
  }
  return cleanup_dirname(to, directory);
}

}  // extern "C"
