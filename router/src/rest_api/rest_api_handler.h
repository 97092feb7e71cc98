// The handlers that plugins register with RestApiComponent::add_path.

#ifndef ROUTER_SRC_REST_API_REST_API_HANDLER_H_
#define ROUTER_SRC_REST_API_REST_API_HANDLER_H_

#include <string>
#include <vector>

#include "router/src/rest_api/http_request.h"
#include "router/src/rest_api/rest_api_export.h"

class REST_API_EXPORT BaseRestApiHandler {
 public:
  // Answers true when the request was taken (and answered). `path_matches` holds the
  // whole match and the groups of the path's regular expression.
  virtual bool try_handle_request(HttpRequest& request, const std::string& base_path,
                                  const std::vector<std::string>& path_matches) = 0;
  virtual ~BaseRestApiHandler();
};

// Checks the realm (when one is required), then the method, and hands the request on.
// HEAD is allowed wherever GET is. An empty realm requires no authentication.
class REST_API_EXPORT RestApiHandler : public BaseRestApiHandler {
 public:
  RestApiHandler(const std::string& require_realm, HttpMethod::Bitset allowed_methods);

  bool try_handle_request(HttpRequest& request, const std::string& base_path,
                          const std::vector<std::string>& path_matches) override;
  ~RestApiHandler() override;

  virtual bool on_handle_request(HttpRequest& request, const std::string& base_path,
                                 const std::vector<std::string>& path_matches) = 0;

 private:
  std::string require_realm_;
  HttpMethod::Bitset allowed_methods_;
};

#endif  // ROUTER_SRC_REST_API_REST_API_HANDLER_H_
