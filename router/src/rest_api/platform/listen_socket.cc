/*
 * Resolves an address and then opens, binds and listens on a socket for the first result, all in
 * the constructor, so that a constructed object holds a listening descriptor or the constructor
 * throws. Moving and release() pass the descriptor on and leave -1 behind, which tells the
 * destructor that there is nothing to close.
 */
#include "router/src/rest_api/platform/listen_socket.h"

#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <utility>

namespace rest_api::platform {

namespace {

[[noreturn]] void fail(const std::string& address, uint16_t port, const std::string& why) {
  throw std::runtime_error("cannot bind " + address + ":" + std::to_string(port) + ": " + why);
}

// Asks the system, because after a bind to port 0 only it knows the number chosen. The result is
// in host byte order, or 0 if the query fails.
uint16_t bound_port(int fd) {
  sockaddr_storage bound{};
  socklen_t length = sizeof bound;
  if (getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &length) != 0) return 0;
  if (bound.ss_family == AF_INET6) {
    return ntohs(reinterpret_cast<const sockaddr_in6*>(&bound)->sin6_port);
  }
  return ntohs(reinterpret_cast<const sockaddr_in*>(&bound)->sin_port);
}

}  // namespace

ListenSocket::ListenSocket(const std::string& address, uint16_t port) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
  addrinfo* found = nullptr;
  const int status =
      getaddrinfo(address.c_str(), std::to_string(port).c_str(), &hints, &found);
  if (status != 0) fail(address, port, gai_strerror(status));
  // Frees the list on every way out, including the exceptions thrown by fail().
  const std::unique_ptr<addrinfo, decltype(&freeaddrinfo)> owned(found, &freeaddrinfo);

  fd_ = socket(found->ai_family, found->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC,
               found->ai_protocol);
  if (fd_ < 0) fail(address, port, std::strerror(errno));
  const int on = 1;
  // A restarted router binds its port again while old connections linger in TIME_WAIT.
  setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  if (bind(fd_, found->ai_addr, found->ai_addrlen) != 0 || listen(fd_, SOMAXCONN) != 0) {
    // The text is fetched before close(), which may change errno. The descriptor is closed by hand
    // because a constructor that throws does not run the destructor.
    const std::string why = std::strerror(errno);
    close(std::exchange(fd_, -1));
    fail(address, port, why);
  }
  port_ = bound_port(fd_);
}

ListenSocket::~ListenSocket() {
  if (fd_ >= 0) close(fd_);
}

ListenSocket::ListenSocket(ListenSocket&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), port_(other.port_) {}

ListenSocket& ListenSocket::operator=(ListenSocket&& other) noexcept {
  // Without this test, assigning an object to itself would close the descriptor it should keep.
  if (this != &other) {
    if (fd_ >= 0) close(fd_);
    fd_ = std::exchange(other.fd_, -1);
    port_ = other.port_;
  }
  return *this;
}

int ListenSocket::release() { return std::exchange(fd_, -1); }

}  // namespace rest_api::platform
