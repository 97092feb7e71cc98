// The replies of a service call: a status and a JSON body.

#ifndef ROUTER_SRC_REST_SERVICE_SERVICE_REPLY_H_
#define ROUTER_SRC_REST_SERVICE_SERVICE_REPLY_H_

#include <string>
#include <string_view>

namespace rest_service {

struct ServiceReply {
  int status;
  std::string body;
};

// {"status":"error","message":<message>}
[[nodiscard]] ServiceReply error_reply(int status, std::string_view message);

}  // namespace rest_service

#endif  // ROUTER_SRC_REST_SERVICE_SERVICE_REPLY_H_
