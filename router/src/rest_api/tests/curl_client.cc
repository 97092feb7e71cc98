/*
 * Runs curl as a separate program with the response headers included in its output, then cuts that
 * output at the first blank line into headers and body. If curl fails or no blank line turns up,
 * the reply keeps status 0 and carries only the raw output.
 */
#include "router/src/rest_api/tests/curl_client.h"

#include "router/harness/tests/test_support.h"

namespace rest_api_test {

CurlReply curl(const std::string& url, const std::string& user, const std::string& method,
               const std::string& data) {
  // HEAD needs -I: with -X HEAD curl would wait for a body.
  std::vector<std::string> args = {"curl", "-sS", "-i", "--max-time", "10"};
  if (method == "HEAD") {
    args.push_back("-I");
  } else {
    args.insert(args.end(), {"-X", method});
  }
  if (!user.empty()) args.insert(args.end(), {"-u", user});
  if (!data.empty()) args.insert(args.end(), {"--data-binary", data});
  args.push_back(url);
  CurlReply reply;
  if (quarn_test::run(args, &reply.curl_output) != 0) return reply;
  const auto end = reply.curl_output.find("\r\n\r\n");
  if (end == std::string::npos) return reply;
  // The +2 keeps the line end of the last header; the +4 skips the blank line as well.
  reply.headers = reply.curl_output.substr(0, end + 2);
  reply.body = reply.curl_output.substr(end + 4);
  // "HTTP/1.1 200 OK"
  const auto space = reply.headers.find(' ');
  if (space != std::string::npos) reply.status = std::atoi(reply.headers.c_str() + space + 1);
  return reply;
}

int port_of_listening_line(const std::string& line) {
  const auto colon = line.rfind(':');
  return colon == std::string::npos ? 0 : std::atoi(line.c_str() + colon + 1);
}

}  // namespace rest_api_test
