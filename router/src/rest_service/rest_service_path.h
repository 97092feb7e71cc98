// The paths that services are served at, below the REST layer's base path: "/" and then
// segments of letters, digits, '_', '.' and '-', none empty, "." or "..". The layer matches
// paths as regular expressions, so a path is registered as its escaped pattern.

#ifndef ROUTER_SRC_REST_SERVICE_REST_SERVICE_PATH_H_
#define ROUTER_SRC_REST_SERVICE_REST_SERVICE_PATH_H_

#include <string>
#include <string_view>

namespace rest_service {

// Also false for "/swagger.json", where the layer serves its own document.
[[nodiscard]] bool is_valid_service_path(std::string_view path);

// "^<path, regular-expression characters escaped>/?$".
[[nodiscard]] std::string service_path_regex(std::string_view path);

}  // namespace rest_service

#endif  // ROUTER_SRC_REST_SERVICE_REST_SERVICE_PATH_H_
