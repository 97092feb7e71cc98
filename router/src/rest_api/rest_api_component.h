// The process's REST component: the table of paths that plugins register, the OpenAPI
// document assembled from the plugins' fragments, and the dispatcher that answers every
// request of the HTTP server.
//
// Paths are regular expressions matched against the request path below the base path
// (e.g. "^/resolver_memo/status/?$"); the first registered path whose handler takes the
// request answers it. The document is served at <base>/swagger.json and is rebuilt from
// the fragment functions in force at each request, so a withdrawn fragment disappears.
// All functions are thread-safe.

#ifndef ROUTER_SRC_REST_API_REST_API_COMPONENT_H_
#define ROUTER_SRC_REST_API_REST_API_COMPONENT_H_

#include <rapidjson/document.h>

#include <memory>
#include <mutex>
#include <regex>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <vector>

#include "router/src/rest_api/http_auth.h"
#include "router/src/rest_api/http_request.h"
#include "router/src/rest_api/rest_api_export.h"
#include "router/src/rest_api/rest_api_handler.h"

using SpecDocument = rapidjson::GenericDocument<rapidjson::UTF8<>, rapidjson::CrtAllocator>;
using SpecProcessor = void (*)(SpecDocument& spec);

class REST_API_EXPORT RestApiComponent {
 public:
  static RestApiComponent& get_instance();

  // Throws std::invalid_argument when the path is registered already, std::regex_error
  // when it is not a regular expression.
  void add_path(const std::string& regex, std::unique_ptr<BaseRestApiHandler> handler);
  // A handler still running a request finishes it first.
  void remove_path(const std::string& regex);

  // Once the document is built, the function takes effect at once: true. Before, it is
  // kept to take effect when the document is built: false, and the caller withdraws it
  // with remove_process_spec when it goes.
  bool try_process_spec(SpecProcessor processor);
  void remove_process_spec(SpecProcessor processor);

  // Used by the rest_api plugin.
  void configure(std::string base_path, std::string spec_realm,
                 std::shared_ptr<const rest_api::HttpAuthRealms> realms);
  void build_spec();
  // Forgets everything registered and configured (at the plugin's deinit).
  void reset();
  void handle_request(HttpRequest& request);
  [[nodiscard]] std::string spec_text() const;

  // Answers whether the request has valid credentials of the realm; otherwise it has
  // been answered (401 or 500).
  bool authorize(HttpRequest& request, std::string_view realm);

 private:
  struct PathEntry {
    std::string regex_text;
    std::regex regex;
    std::shared_ptr<BaseRestApiHandler> handler;
  };

  void serve_spec(HttpRequest& request);

  mutable std::shared_mutex mutex_;
  std::vector<PathEntry> paths_;
  std::vector<SpecProcessor> processors_;
  bool spec_built_ = false;
  std::string base_path_ = "/api/v1";
  std::string spec_realm_;
  std::shared_ptr<const rest_api::HttpAuthRealms> realms_ =
      std::make_shared<rest_api::HttpAuthRealms>();
};

#endif  // ROUTER_SRC_REST_API_REST_API_COMPONENT_H_
