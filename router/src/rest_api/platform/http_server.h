// The HTTP server under the REST layer: one listening socket, a pool of request threads,
// and one handler that receives every request.

#ifndef ROUTER_SRC_REST_API_PLATFORM_HTTP_SERVER_H_
#define ROUTER_SRC_REST_API_PLATFORM_HTTP_SERVER_H_

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "router/src/rest_api/http_request.h"

namespace rest_api::platform {

class HttpServer {
 public:
  using Handler = std::function<void(HttpRequest& request)>;

  explicit HttpServer(Handler handler);
  ~HttpServer();  // stops
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  // Port 0 picks a free port. Throws std::runtime_error when the address cannot be bound.
  void bind(const std::string& address, uint16_t port);
  [[nodiscard]] uint16_t port() const;

  // Serves on a thread of its own; returns once the server accepts connections.
  void start();
  // Stops accepting, lets running requests finish and joins the server's threads.
  void stop();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace rest_api::platform

#endif  // ROUTER_SRC_REST_API_PLATFORM_HTTP_SERVER_H_
