// Runs the curl program against a local server and splits its reply.

#ifndef ROUTER_SRC_REST_API_TESTS_CURL_CLIENT_H_
#define ROUTER_SRC_REST_API_TESTS_CURL_CLIENT_H_

#include <optional>
#include <string>
#include <vector>

namespace rest_api_test {

struct CurlReply {
  int status = 0;  // HTTP status; 0 when curl failed
  std::string headers;
  std::string body;
  std::string curl_output;  // everything curl printed, for failure messages
};

// `user` is "name:password" (none when empty); `data`, when not empty, is the body.
CurlReply curl(const std::string& url, const std::string& user = "",
               const std::string& method = "GET", const std::string& data = "");

// The port from a "listening on ADDRESS:PORT" log line.
int port_of_listening_line(const std::string& line);

}  // namespace rest_api_test

#endif  // ROUTER_SRC_REST_API_TESTS_CURL_CLIENT_H_
