/*
 * Checks a service's path segment by segment and turns a path into the anchored pattern it is
 * registered under; neither function keeps any state.
 */
#include "router/src/rest_service/rest_service_path.h"

#include <algorithm>

namespace rest_service {

namespace {

bool is_segment_character(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '.' || c == '-';
}

}  // namespace

bool is_valid_service_path(std::string_view path) {
  if (path.size() < 2 || path.front() != '/' || path == "/swagger.json") return false;
  // The loop also runs with start equal to the size: "/a/" then yields an empty last segment at 3
  // and is refused.
  for (size_t start = 1; start <= path.size();) {
    const size_t end = std::min(path.find('/', start), path.size());
    const std::string_view segment = path.substr(start, end - start);
    if (segment.empty() || segment == "." || segment == ".." ||
        !std::all_of(segment.begin(), segment.end(), is_segment_character)) {
      return false;
    }
    start = end + 1;
  }
  return true;
}

std::string service_path_regex(std::string_view path) {
  std::string regex = "^";
  for (const char c : path) {
    // "/v1.0" becomes "^/v1\.0/?$", so that its dot matches nothing but a dot.
    if (std::string_view("\\^$.|?*+()[]{}").find(c) != std::string_view::npos) regex += '\\';
    regex += c;
  }
  return regex + "/?$";
}

}  // namespace rest_service
