// Checks and decoding of a request's method and target, as they came on the request line.

#ifndef ROUTER_SRC_REST_API_PLATFORM_REQUEST_LINE_H_
#define ROUTER_SRC_REST_API_PLATFORM_REQUEST_LINE_H_

#include <string>
#include <string_view>

namespace rest_api::platform {

// True for a method of HTTP that the REST layer has no bit for (CONNECT, TRACE): such a
// request still reaches the resources, which refuse it with their Allow. Any other method
// that is not one of the layer's own is no HTTP method at all.
[[nodiscard]] bool is_other_http_method(std::string_view method);

// False when the target is empty or holds a blank, a control character or DEL: the line
// was malformed (or smuggles a second meaning past whoever reads it next).
[[nodiscard]] bool is_acceptable_target(std::string_view target);

// The target's path (before any '?') with every %XX decoded; a '%' that starts no such
// pair stays as it is. A decoded NUL stays in the text, so it can never shorten a path.
[[nodiscard]] std::string decode_path(std::string_view target);

}  // namespace rest_api::platform

#endif  // ROUTER_SRC_REST_API_PLATFORM_REQUEST_LINE_H_
