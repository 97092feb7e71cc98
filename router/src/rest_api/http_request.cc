/*
 * Maps method names to bits and back through one table, keeps header fields in a list searched
 * from the front, and passes only the first reply of a request on to the transport.
 */
#include "router/src/rest_api/http_request.h"

#include <strings.h>

namespace {

constexpr std::pair<const char*, HttpMethod::Bitset> kMethods[] = {
    {"GET", HttpMethod::Get},         {"POST", HttpMethod::Post},   {"PUT", HttpMethod::Put},
    {"DELETE", HttpMethod::Delete},   {"PATCH", HttpMethod::Patch}, {"HEAD", HttpMethod::Head},
    {"OPTIONS", HttpMethod::Options},
};

bool equal_ignoring_case(std::string_view a, std::string_view b) {
  // The sizes are compared first: the views need not end in a NUL, so the common length has to
  // bound strncasecmp.
  return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace

namespace HttpMethod {

Bitset from_name(std::string_view name) {
  for (const auto& [text, bit] : kMethods) {
    if (name == text) return bit;
  }
  return 0;
}

std::string names(Bitset methods) {
  std::string result;
  for (const auto& [text, bit] : kMethods) {
    if ((methods & bit) == 0) continue;
    if (!result.empty()) result += ", ";
    result += text;
  }
  return result;
}

}  // namespace HttpMethod

void HttpHeaders::add(std::string name, std::string value) {
  fields_.emplace_back(std::move(name), std::move(value));
}

std::optional<std::string> HttpHeaders::find(std::string_view name) const {
  for (const auto& [field, value] : fields_) {
    // When a field is repeated, the one added first wins; the others are seen only through
    // fields().
    if (equal_ignoring_case(field, name)) return value;
  }
  return std::nullopt;
}

HttpRequest::~HttpRequest() = default;

void HttpRequest::send_reply(int status, std::string body) {
  if (sent_) return;
  // Set before the call, so that a reply attempted from within do_send_reply() is ignored too.
  sent_ = true;
  do_send_reply(status, output_headers_, std::move(body));
}
