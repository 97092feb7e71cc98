// RestApiComponentPath: a path registered with the REST component for as long as the
// object lives, also when the plugin that owns it leaves by an exception.

#ifndef ROUTER_SRC_REST_API_REST_API_COMPONENT_PATH_H_
#define ROUTER_SRC_REST_API_REST_API_COMPONENT_PATH_H_

#include <memory>
#include <string>

#include "router/src/rest_api/rest_api_component.h"
#include "router/src/rest_api/rest_api_export.h"
#include "router/src/rest_api/rest_api_handler.h"

class REST_API_EXPORT RestApiComponentPath {
 public:
  // Throws as RestApiComponent::add_path.
  RestApiComponentPath(RestApiComponent& component, std::string regex,
                       std::unique_ptr<BaseRestApiHandler> handler);
  RestApiComponentPath(const RestApiComponentPath&) = delete;
  RestApiComponentPath& operator=(const RestApiComponentPath&) = delete;
  ~RestApiComponentPath();

 private:
  RestApiComponent& component_;
  std::string regex_;
};

#endif  // ROUTER_SRC_REST_API_REST_API_COMPONENT_PATH_H_
