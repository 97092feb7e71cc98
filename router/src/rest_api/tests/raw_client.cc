/*
 * Speaks to a loopback server over a bare TCP socket. Received bytes gather in buffer_, from which
 * read_reply cuts one answer and leaves any surplus for the next call, so answers to pipelined
 * requests come out in order. The reading calls fix a deadline once at their start, so a server
 * that sends a few bytes at a time cannot stretch the wait.
 */
#include "router/src/rest_api/tests/raw_client.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace rest_api_test {

namespace {

// The value of a header field in a head, or nothing.
std::optional<std::string> field(const std::string& head, std::string_view name) {
  // Starting at the first line end skips the status line.
  size_t start = head.find("\r\n");
  while (start != std::string::npos && start + 2 < head.size()) {
    start += 2;
    const size_t end = head.find("\r\n", start);
    const std::string_view line(head.data() + start,
                                (end == std::string::npos ? head.size() : end) - start);
    // The size test must come first, as it keeps the index in range. The colon test demands the
    // full name, so "Content-Length-X: 1" does not pass for "Content-Length".
    if (line.size() > name.size() && line[name.size()] == ':' &&
        strncasecmp(line.data(), name.data(), name.size()) == 0) {
      std::string_view value = line.substr(name.size() + 1);
      while (!value.empty() && value.front() == ' ') value.remove_prefix(1);
      return std::string(value);
    }
    start = end;
  }
  return std::nullopt;
}

}  // namespace

RawClient::RawClient(uint16_t port) {
  fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (fd_ < 0 || connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    // The error text is taken before close, which may change errno.
    const std::string why = std::strerror(errno);
    // The destructor does not run when the constructor throws, so the socket has to be closed
    // here.
    if (fd_ >= 0) close(fd_);
    throw std::runtime_error("cannot connect to 127.0.0.1:" + std::to_string(port) + ": " + why);
  }
  const int on = 1;
  // Turns off Nagle's algorithm, so that small pieces from separate send calls are not held back
  // to be merged.
  setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

RawClient::~RawClient() { close(fd_); }

bool RawClient::send(std::string_view bytes) {
  while (!bytes.empty()) {
    // MSG_NOSIGNAL makes a write to a closed connection fail with an error; otherwise SIGPIPE
    // would end the test process. The call may take only part of the bytes, hence the loop.
    const ssize_t sent = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (sent < 0 && errno == EINTR) continue;
    if (sent <= 0) return false;
    bytes.remove_prefix(static_cast<size_t>(sent));
  }
  return true;
}

RawClient::Read RawClient::read_some(std::chrono::steady_clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
      deadline - std::chrono::steady_clock::now());
  pollfd ready{fd_, POLLIN, 0};
  // A negative timeout would make poll wait forever, so a passed deadline is caught first. Less
  // than one millisecond left rounds down to 0 and counts as timed out, as does a failing poll.
  if (left.count() <= 0 || poll(&ready, 1, static_cast<int>(left.count())) <= 0) {
    return Read::kTimedOut;
  }
  char chunk[16384];
  const ssize_t got = recv(fd_, chunk, sizeof chunk, 0);
  // Zero is an orderly close and a negative result an error such as a reset; both count as closed.
  if (got <= 0) return Read::kClosed;
  buffer_.append(chunk, static_cast<size_t>(got));
  return Read::kData;
}

std::optional<RawReply> RawClient::read_reply(std::chrono::milliseconds limit,
                                              bool answers_head) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  size_t head_end;
  while ((head_end = buffer_.find("\r\n\r\n")) == std::string::npos) {
    if (read_some(deadline) != Read::kData) return std::nullopt;
  }
  RawReply reply;
  reply.head = buffer_.substr(0, head_end + 2);
  const size_t space = reply.head.find(' ');
  if (space != std::string::npos) reply.status = std::atoi(reply.head.c_str() + space + 1);
  // An answer to HEAD may state the length of a body that never follows, so waiting for it would
  // run into the deadline. A missing field counts as length 0.
  const size_t length =
      answers_head
          ? 0
          : std::strtoul(field(reply.head, "Content-Length").value_or("0").c_str(), nullptr, 10);
  // With a head ending at 100 and a length of 20, the answer is complete at 124 bytes: 4 for the
  // two line ends, then the body. On a timeout the bytes stay in buffer_, so a later call can pick
  // up the same answer.
  while (buffer_.size() < head_end + 4 + length) {
    if (read_some(deadline) != Read::kData) return std::nullopt;
  }
  reply.body = buffer_.substr(head_end + 4, length);
  buffer_.erase(0, head_end + 4 + length);
  return reply;
}

bool RawClient::wait_for_close(std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    // Also drops what earlier reads left over, and keeps the buffer from growing while the server
    // goes on sending.
    buffer_.clear();
    switch (read_some(deadline)) {
      case Read::kData:
        break;
      case Read::kClosed:
        return true;
      case Read::kTimedOut:
        return false;
    }
  }
}

std::string get_request(std::string_view path) {
  return "GET " + std::string(path) + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
}

}  // namespace rest_api_test
