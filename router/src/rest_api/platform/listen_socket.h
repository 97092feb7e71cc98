// The server's listening TCP socket, bound before the server starts so that a bind
// failure and the port chosen for port 0 are known at once.

#ifndef ROUTER_SRC_REST_API_PLATFORM_LISTEN_SOCKET_H_
#define ROUTER_SRC_REST_API_PLATFORM_LISTEN_SOCKET_H_

#include <cstdint>
#include <string>

namespace rest_api::platform {

class ListenSocket {
 public:
  ListenSocket() = default;
  // Binds the address (a numeric address or a host name; its first address is used)
  // and listens, non-blocking. Port 0 picks a free port. Throws std::runtime_error.
  ListenSocket(const std::string& address, uint16_t port);
  ~ListenSocket();
  ListenSocket(ListenSocket&& other) noexcept;
  ListenSocket& operator=(ListenSocket&& other) noexcept;

  [[nodiscard]] int fd() const { return fd_; }
  [[nodiscard]] uint16_t port() const { return port_; }
  // Gives the descriptor up to a new owner; this object then holds none.
  [[nodiscard]] int release();

 private:
  int fd_ = -1;
  uint16_t port_ = 0;
};

}  // namespace rest_api::platform

#endif  // ROUTER_SRC_REST_API_PLATFORM_LISTEN_SOCKET_H_
