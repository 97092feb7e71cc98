#include "router/src/rest_api/rest_api_component_path.h"

#include <exception>
#include <utility>

RestApiComponentPath::RestApiComponentPath(RestApiComponent& component, std::string regex,
                                           std::unique_ptr<BaseRestApiHandler> handler)
    : component_(component), regex_(std::move(regex)) {
  component_.add_path(regex_, std::move(handler));
}

RestApiComponentPath::~RestApiComponentPath() {
  try {
    component_.remove_path(regex_);
  } catch (const std::exception&) {
    // Nothing useful can be done on the way out; the path goes with the component.
  }
}
