/*
 * Screens a request before a derived handler sees it: the realm first, then the method, and
 * on_handle_request last. A refusal at either of the first two steps ends the request, so the
 * derived code runs only for requests that passed both.
 */
#include "router/src/rest_api/rest_api_handler.h"

#include "router/src/rest_api/rest_api_component.h"
#include "router/src/rest_api/rest_api_utils.h"

BaseRestApiHandler::~BaseRestApiHandler() = default;

// Adds the HEAD bit when GET is present: Get | Post becomes Get | Post | Head, while Post alone
// stays as it is.
RestApiHandler::RestApiHandler(const std::string& require_realm, HttpMethod::Bitset allowed_methods)
    : require_realm_(require_realm),
      allowed_methods_((allowed_methods & HttpMethod::Get) != 0 ? allowed_methods | HttpMethod::Head
                                                                : allowed_methods) {}

RestApiHandler::~RestApiHandler() = default;

bool RestApiHandler::try_handle_request(HttpRequest& request, const std::string& base_path,
                                        const std::vector<std::string>& path_matches) {
  // Returning true tells the caller that the request is answered, so the refusal has to come from
  // authorize itself.
  if (!require_realm_.empty() &&
      !RestApiComponent::get_instance().authorize(request, require_realm_)) {
    return true;
  }
  // Methods are bits, so a method value of 0 overlaps with nothing and gets 405 as well.
  if ((request.get_method() & allowed_methods_) == 0) {
    request.get_output_headers().add("Allow", HttpMethod::names(allowed_methods_));
    send_json_message(request, 405, "Method Not Allowed");
    return true;
  }
  return on_handle_request(request, base_path, path_matches);
}
