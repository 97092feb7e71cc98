// The path operations that follow from the separator alone.

#include "utils/utils_path.h"

#include <cstdlib>
#include <cstring>
#include <string_view>

#include "utils/utils_string.h"

namespace shcore::path {

// Joins and splits path names as plain text and looks a name up along a list of directories.
// search_stdpath passes the value of PATH to search_path_list, which builds candidates with
// join_path and stops at the first one that exists.
bool is_path_separator(char c) { return std::strchr(k_valid_path_separators, c) != nullptr; }

std::string join_path(const std::vector<std::string>& parts) {
  if (parts.empty()) return {};
  std::string result = parts.front();
  for (std::size_t i = 1; i < parts.size(); ++i) {
    const std::string& part = parts[i];
    if (!part.empty() && part.front() == '/') {
      result = part;
    } else {
      if (!result.empty() && result.back() != '/') result.push_back('/');
      result.append(part);
    }
  }
  return result;
}

std::string join_path(const std::string& a, const std::string& b) { return join_path({a, b}); }

std::pair<std::string, std::string> split_extension(const std::string& path) {
  const std::size_t last_separator = path.rfind('/');
  const std::size_t component = last_separator == std::string::npos ? 0 : last_separator + 1;
  const std::size_t after_leading_dots = path.find_first_not_of('.', component);
  const std::size_t dot = path.rfind('.');
  // The dot must lie beyond the leading dots of the last component: "a/.rc" has its dot at 2 but
  // text from 3, and "x.d/file" has its dot at 1 but text from 4, so neither has an extension.
  if (after_leading_dots == std::string::npos || dot == std::string::npos ||
      dot < after_leading_dots) {
    return {path, {}};
  }
  return {path.substr(0, dot), path.substr(dot)};
}

std::string search_path_list(const std::string& name, const std::string& list, char separator) {
  const char split_at = separator == '\0' ? ':' : separator;
  for (const std::string& entry : str_split(list, std::string_view(&split_at, 1))) {
    // An empty entry leaves the bare name, which resolves against the current directory. A name
    // beginning with "/" replaces the entry, so the list then has no effect on the candidate.
    std::string candidate = join_path(entry, name);
    if (exists(candidate)) return candidate;
  }
  return {};
}

std::string search_stdpath(const std::string& name) {
  const char* list = std::getenv("PATH");
  return list == nullptr ? std::string() : search_path_list(name, list, ':');
}

}  // namespace shcore::path
