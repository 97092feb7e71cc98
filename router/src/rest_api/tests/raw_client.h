// A client of the tests that writes bytes as they stand to a server on 127.0.0.1 and
// reads its answers, each wait bounded in time: for requests no ordinary client sends.

#ifndef ROUTER_SRC_REST_API_TESTS_RAW_CLIENT_H_
#define ROUTER_SRC_REST_API_TESTS_RAW_CLIENT_H_

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace rest_api_test {

struct RawReply {
  int status = 0;
  std::string head;  // status line and header fields, up to the blank line
  std::string body;
};

class RawClient {
 public:
  // Connects; throws std::runtime_error when it cannot.
  explicit RawClient(uint16_t port);
  ~RawClient();
  RawClient(const RawClient&) = delete;
  RawClient& operator=(const RawClient&) = delete;

  // False once the server has closed or reset the connection.
  bool send(std::string_view bytes);
  // The next answer (its body by Content-Length; none for an answer to HEAD); nothing on
  // close or when the time ran out first.
  std::optional<RawReply> read_reply(std::chrono::milliseconds limit = std::chrono::seconds(5),
                                     bool answers_head = false);
  // True when the server closed the connection within the time; what came before is
  // dropped.
  bool wait_for_close(std::chrono::milliseconds limit);

 private:
  enum class Read { kData, kClosed, kTimedOut };
  // Reads what is there into buffer_.
  Read read_some(std::chrono::steady_clock::time_point deadline);

  int fd_ = -1;
  std::string buffer_;
};

// "GET <path> HTTP/1.1" with a Host field and the blank line.
std::string get_request(std::string_view path);

}  // namespace rest_api_test

#endif  // ROUTER_SRC_REST_API_TESTS_RAW_CLIENT_H_
