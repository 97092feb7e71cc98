// The REST handler of one service: POST only, no query, credentials of the service's
// realm when it names one; the body goes to the service.

#ifndef ROUTER_SRC_REST_SERVICE_REST_SERVICE_HANDLER_H_
#define ROUTER_SRC_REST_SERVICE_REST_SERVICE_HANDLER_H_

#include <memory>
#include <string>
#include <vector>

#include "router/src/rest_api/rest_api_handler.h"
#include "router/src/rest_service/script_service.h"

namespace rest_service {

class RestServiceHandler : public RestApiHandler {
 public:
  explicit RestServiceHandler(std::shared_ptr<ScriptService> service);

  bool on_handle_request(HttpRequest& request, const std::string& base_path,
                         const std::vector<std::string>& path_matches) override;

 private:
  std::shared_ptr<ScriptService> service_;
};

}  // namespace rest_service

#endif  // ROUTER_SRC_REST_SERVICE_REST_SERVICE_HANDLER_H_
