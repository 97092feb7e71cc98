/*
 * Hands the body of each request without query parameters to the ScriptService and sends back the
 * status and JSON body it returns.
 */
#include "router/src/rest_service/rest_service_handler.h"

#include <utility>

#include "router/src/rest_api/rest_api_utils.h"

namespace rest_service {

// The base class is initialised before service_, so the realm is read from the parameter before it
// is moved from.
RestServiceHandler::RestServiceHandler(std::shared_ptr<ScriptService> service)
    : RestApiHandler(service->settings().require_realm, HttpMethod::Post),
      service_(std::move(service)) {}

bool RestServiceHandler::on_handle_request(HttpRequest& request, const std::string& /*base_path*/,
                                           const std::vector<std::string>& /*path_matches*/) {
  if (!ensure_no_params(request)) return true;
  ServiceReply reply = service_->call(request.get_body());
  request.get_output_headers().add("Content-Type", "application/json");
  request.send_reply(reply.status, std::move(reply.body));
  return true;
}

}  // namespace rest_service
