// The callbacks that every call of a service's scripts receives: sessions over connections
// of their own to the service's database, no user id, content-set paths unchanged, and a
// count of the calls that timed out.
//
// They share what they use by value or shared pointer, never by reference: the executor
// copies them and may still run them on a context's thread after the call timed out.
// Thread-safe.

#ifndef ROUTER_SRC_REST_SERVICE_SERVICE_CALLBACKS_H_
#define ROUTER_SRC_REST_SERVICE_SERVICE_CALLBACKS_H_

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "script_runner_interface.h"

namespace rest_service {

// `service_id` names the service in the log line of each timeout.
[[nodiscard]] script_runner::GlobalCallbacks make_service_callbacks(
    const std::string& service_id, const std::string& database,
    std::shared_ptr<std::atomic<std::uint64_t>> timeouts);

}  // namespace rest_service

#endif  // ROUTER_SRC_REST_SERVICE_SERVICE_CALLBACKS_H_
