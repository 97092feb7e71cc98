/*
 * Builds the callbacks that ScriptService passes to each execution; the lambdas own what they
 * capture, so they do not depend on the service object's lifetime.
 */
#include "router/src/rest_service/service_callbacks.h"

#include <optional>
#include <utility>

#include "router/harness/logging.h"
#include "router/src/rest_service/service_session.h"

namespace rest_service {

script_runner::GlobalCallbacks make_service_callbacks(
    const std::string& service_id, const std::string& database,
    std::shared_ptr<std::atomic<std::uint64_t>> timeouts) {
  script_runner::GlobalCallbacks callbacks;
  // Each use opens a new connection, and a failure to open comes out as the std::runtime_error of
  // the ServiceSession constructor.
  callbacks.session_factory =
      [database](bool read_only) -> std::shared_ptr<script_runner::db::ISession> {
    return std::make_shared<ServiceSession>(database, read_only);
  };
  callbacks.current_user_id = [] { return std::optional<std::string>(); };
  callbacks.content_set_path = [](const std::string& path) { return path; };
  callbacks.timeout_notification = [service_id, timeouts = std::move(timeouts)] {
    // The atomic increment yields the new value, so timeouts at the same moment log different
    // counts.
    const std::uint64_t count = ++*timeouts;
    quarn_harness::logging::log_warning("rest_service",
                                        "a call of the service %s timed out (%llu so far)",
                                        service_id.c_str(), static_cast<unsigned long long>(count));
  };
  return callbacks;
}

}  // namespace rest_service
