// The parameters of a call, read from the request body: a JSON array in valid UTF-8 whose
// elements become the parameters in order. Nesting is bounded before anything is
// converted, so that no hostile body can exhaust the stack on the way in or out.

#ifndef ROUTER_SRC_REST_SERVICE_REST_SERVICE_PARAMETERS_H_
#define ROUTER_SRC_REST_SERVICE_REST_SERVICE_PARAMETERS_H_

#include <cstddef>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "script_runner_value.h"

namespace rest_service {

// Levels of arrays and objects in a body, the outer array included; the values the
// executor gives back are bounded the same way.
inline constexpr std::size_t kMaxBodyNesting = 256;

inline constexpr const char* kNotAnArrayMessage = "Request body must be a JSON array";
inline constexpr const char* kNestedTooDeeplyMessage = "Request body is nested too deeply";

// A body that cannot be taken; what() is one of the two messages above.
class BadRequestBody : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Throws BadRequestBody.
[[nodiscard]] std::vector<shcore::Value> parse_parameters(std::string_view body);

}  // namespace rest_service

#endif  // ROUTER_SRC_REST_SERVICE_REST_SERVICE_PARAMETERS_H_
