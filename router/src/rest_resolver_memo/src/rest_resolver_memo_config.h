// GET /resolver_memo/config: the configuration that resolver_memo published.

#ifndef ROUTER_SRC_REST_RESOLVER_MEMO_SRC_REST_RESOLVER_MEMO_CONFIG_H_
#define ROUTER_SRC_REST_RESOLVER_MEMO_SRC_REST_RESOLVER_MEMO_CONFIG_H_

#include <string>
#include <vector>

#include "router/src/rest_api/rest_api_handler.h"

// Start in the plugin builds this handler with the required realm and HttpMethod::Get through the
// inherited constructor and registers it under path_regex, so the class itself adds just the path
// and the answer.
class RestResolverMemoConfig : public RestApiHandler {
 public:
  static const std::string path_regex;

  using RestApiHandler::RestApiHandler;

  bool on_handle_request(HttpRequest& request, const std::string& base_path,
                         const std::vector<std::string>& path_matches) override;
};

#endif  // ROUTER_SRC_REST_RESOLVER_MEMO_SRC_REST_RESOLVER_MEMO_CONFIG_H_
