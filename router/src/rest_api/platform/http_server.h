// The HTTP server under the REST layer: one listening socket, I/O threads that poll every
// connection (a slow or idle connection costs no thread), and a pool of worker threads
// that run the one handler receiving every request. While a handler runs, its
// connection waits, suspended; the other connections go on.
//
// Requests on one connection are answered in order. The server itself refuses, with a
// JSON body, what no handler should see: a malformed request line or target (400, then
// the connection closes), a body on GET, HEAD or OPTIONS (400, closes), a body over the
// limit (413), a method that is no HTTP method (501), and a request that finds every
// worker busy and the queue full (503). A head over the header limit is refused by the
// I/O layer (431, or 414 for an over-long request line) and the connection closed.

#ifndef ROUTER_SRC_REST_API_PLATFORM_HTTP_SERVER_H_
#define ROUTER_SRC_REST_API_PLATFORM_HTTP_SERVER_H_

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "router/src/rest_api/http_request.h"

namespace rest_api::platform {

struct HttpServerSettings {
  uint32_t io_threads = 1;
  uint32_t worker_threads = std::max(1u, std::thread::hardware_concurrency());
  uint32_t worker_queue_size = 256;        // requests waiting for a worker
  uint32_t connection_timeout_seconds = 10;  // silent mid-request or idle between requests
  uint32_t max_header_size = 64 * 1024;      // memory for one connection's request head
  uint32_t max_body_size = 1024 * 1024;
  uint32_t max_connections = 1024;  // past it, new connections are closed at once
};

class HttpServer {
 public:
  using Handler = std::function<void(HttpRequest& request)>;

  explicit HttpServer(Handler handler, HttpServerSettings settings = {});
  ~HttpServer();  // stops
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  // Port 0 picks a free port. Throws std::runtime_error when the address cannot be bound.
  void bind(const std::string& address, uint16_t port);
  [[nodiscard]] uint16_t port() const;

  // Starts the I/O and worker threads; returns once the server accepts connections.
  // Throws std::runtime_error when they cannot start. Once only.
  void start();
  // Never waits on a client: stops accepting, closes at once every connection that no
  // handler is serving, waits for the running handlers, sends their answers (and closes
  // those connections), closes the rest and joins every thread. Requests still waiting
  // for a worker are answered 503.
  void stop();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace rest_api::platform

#endif  // ROUTER_SRC_REST_API_PLATFORM_HTTP_SERVER_H_
