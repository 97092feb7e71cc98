/*
 * Checks the raw target byte by byte and decodes its path in a single pass, without allocating
 * more than the path's own length.
 */
#include "router/src/rest_api/platform/request_line.h"

#include <algorithm>

namespace rest_api::platform {

namespace {

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

bool is_other_http_method(std::string_view method) {
  return method == "CONNECT" || method == "TRACE";
}

bool is_acceptable_target(std::string_view target) {
  return !target.empty() && std::none_of(target.begin(), target.end(), [](char c) {
    // Through unsigned char, bytes from 0x80 up pass; as negative chars they would count as
    // controls.
    const auto byte = static_cast<unsigned char>(c);
    return byte <= 0x20 || byte == 0x7f;
  });
}

std::string decode_path(std::string_view target) {
  const std::string_view path = target.substr(0, target.find('?'));
  std::string decoded;
  decoded.reserve(path.size());
  for (size_t i = 0; i < path.size(); ++i) {
    // "/a%2Fb?x" gives "/a/b" (2 * 16 + 15 = 47); "%2541" gives "%41", since decoded text is not
    // decoded again.
    if (path[i] == '%' && i + 2 < path.size()) {
      const int high = hex_value(path[i + 1]);
      const int low = hex_value(path[i + 2]);
      if (high >= 0 && low >= 0) {
        decoded += static_cast<char>(high * 16 + low);
        i += 2;
        continue;
      }
    }
    decoded += path[i];
  }
  return decoded;
}

}  // namespace rest_api::platform
