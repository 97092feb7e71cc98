// ScriptService: one configured service at run time. A call reads its parameters from the
// request body, takes a context of the service from the executor, runs the configured
// function of the module there and turns the outcome into a reply:
//
//   the function's result                               200, the executor's JSON text
//   a body that is no JSON array in valid UTF-8         400 "Request body must be a JSON array"
//   a body nested more than 256 levels                  400 "Request body is nested too deeply"
//   no result within timeout_ms                         504 "Timeout"
//   the script's heap ran out                           503, the executor's JSON text
//   the script failed                                   400, the executor's JSON text
//   the service cannot start                            503, the executor's message
//   anything else                                       500 "Internal error", logged
//
// Calls run on the REST layer's worker threads, any number at once; close() lets no more
// in and waits for those running (each ends within its timeout).

#ifndef ROUTER_SRC_REST_SERVICE_SCRIPT_SERVICE_H_
#define ROUTER_SRC_REST_SERVICE_SCRIPT_SERVICE_H_

#include <atomic>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "router/src/rest_service/call_gate.h"
#include "router/src/rest_service/rest_service_config.h"
#include "router/src/rest_service/service_reply.h"
#include "script_runner_interface.h"
#include "script_runner_value.h"

namespace rest_service {

class ScriptService {
 public:
  explicit ScriptService(ServiceSettings settings);
  ScriptService(const ScriptService&) = delete;
  ScriptService& operator=(const ScriptService&) = delete;

  [[nodiscard]] const ServiceSettings& settings() const { return settings_; }

  [[nodiscard]] ServiceReply call(std::string_view body);

  // Refuses further calls, waits for the running ones and removes the service's runtime
  // from the executor.
  void close();

 private:
  [[nodiscard]] ServiceReply run(const std::vector<shcore::Value>& parameters);

  const ServiceSettings settings_;
  script_runner::ServiceHandlerConfig config_;
  std::shared_ptr<std::atomic<std::uint64_t>> timeouts_;
  script_runner::GlobalCallbacks callbacks_;
  CallGate gate_;
};

}  // namespace rest_service

#endif  // ROUTER_SRC_REST_SERVICE_SCRIPT_SERVICE_H_
