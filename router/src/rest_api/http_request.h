// One HTTP request as the REST layer's handlers see it, and its reply. A request is
// answered at most once; its handler runs on one of the server's request threads.

#ifndef ROUTER_SRC_REST_API_HTTP_REQUEST_H_
#define ROUTER_SRC_REST_API_HTTP_REQUEST_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "router/src/rest_api/rest_api_export.h"

namespace HttpMethod {

using Bitset = uint32_t;

inline constexpr Bitset Get = 1u << 0;
inline constexpr Bitset Post = 1u << 1;
inline constexpr Bitset Put = 1u << 2;
inline constexpr Bitset Delete = 1u << 3;
inline constexpr Bitset Patch = 1u << 4;
inline constexpr Bitset Head = 1u << 5;
inline constexpr Bitset Options = 1u << 6;

// The bit of a method name ("GET" ...), 0 for any other text.
REST_API_EXPORT Bitset from_name(std::string_view name);
// "GET, POST" for a mask, in bit order.
REST_API_EXPORT std::string names(Bitset methods);

}  // namespace HttpMethod

// Header fields in the order added; names compare without regard to case.
class REST_API_EXPORT HttpHeaders {
 public:
  void add(std::string name, std::string value);
  [[nodiscard]] std::optional<std::string> find(std::string_view name) const;
  [[nodiscard]] const std::vector<std::pair<std::string, std::string>>& fields() const {
    return fields_;
  }

 private:
  std::vector<std::pair<std::string, std::string>> fields_;
};

class REST_API_EXPORT HttpRequest {
 public:
  virtual ~HttpRequest();

  [[nodiscard]] virtual HttpMethod::Bitset get_method() const = 0;
  [[nodiscard]] virtual const std::string& get_path() const = 0;    // percent-decoded
  [[nodiscard]] virtual const std::string& get_target() const = 0;  // as sent, query included
  [[nodiscard]] virtual const std::string& get_body() const = 0;
  [[nodiscard]] virtual const HttpHeaders& get_input_headers() const = 0;

  HttpHeaders& get_output_headers() { return output_headers_; }

  // Sends the status, the output headers and the body; later calls are ignored.
  void send_reply(int status, std::string body = {});
  [[nodiscard]] bool is_sent() const { return sent_; }

 protected:
  virtual void do_send_reply(int status, const HttpHeaders& headers, std::string body) = 0;

 private:
  HttpHeaders output_headers_;
  bool sent_ = false;
};

#endif  // ROUTER_SRC_REST_API_HTTP_REQUEST_H_
