// What the rest_api plugin reads from the configuration: its own section, the HTTP
// server's address and port, and the authentication realms with their backends.

#ifndef ROUTER_SRC_REST_API_REST_API_CONFIG_H_
#define ROUTER_SRC_REST_API_REST_API_CONFIG_H_

#include <cstdint>
#include <memory>
#include <string>

#include "router/harness/config.h"
#include "router/src/rest_api/http_auth.h"
#include "router/src/rest_api/platform/http_server.h"

namespace rest_api {

struct RestApiSettings {
  std::string base_path = "/api/v1";
  std::string require_realm;  // of <base>/swagger.json; empty: public
  std::string bind_address = "127.0.0.1";
  uint16_t port = 0;  // 0: a free port
  platform::HttpServerSettings server;
  std::shared_ptr<const HttpAuthRealms> realms;
};

// Throws std::invalid_argument with a message for the user on every fault, including a
// password file that cannot be read. Options that the [http_server], [http_auth_backend:*]
// and [http_auth_realm:*] sections do not know are warned about.
[[nodiscard]] RestApiSettings read_rest_api_settings(const quarn_harness::Config& config);

}  // namespace rest_api

#endif  // ROUTER_SRC_REST_API_REST_API_CONFIG_H_
