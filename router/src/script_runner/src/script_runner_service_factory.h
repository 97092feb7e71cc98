// What the component needs to make and retire service runtimes beyond the caller
// interface: new services, copies of a service's configuration, whether a torn-down
// service has finished, and the service's debug context to drop outside the component's
// mutex.

#ifndef ROUTER_SRC_SCRIPT_RUNNER_SRC_SCRIPT_RUNNER_SERVICE_FACTORY_H_
#define ROUTER_SRC_SCRIPT_RUNNER_SRC_SCRIPT_RUNNER_SERVICE_FACTORY_H_

#include <memory>
#include <optional>

#include "script_runner_interface.h"

namespace script_runner {

class IServiceFactory {
 public:
  virtual ~IServiceFactory() = default;

  [[nodiscard]] virtual std::shared_ptr<IServiceHandlers> create(
      const ServiceHandlerConfig& config) = 0;
  // A new service with the configuration of `service` (nothing else of it).
  [[nodiscard]] virtual std::shared_ptr<IServiceHandlers> copy(
      const IServiceHandlers& service) = 0;
  // Whether the teardown that `teardown` started has ended, so that dropping the service
  // does not wait.
  [[nodiscard]] virtual bool teardown_finished(const IServiceHandlers& service) = 0;
  // The contexts of the service's pool; nothing when it has none.
  [[nodiscard]] virtual std::optional<PoolCounts> pool_counts(const IServiceHandlers& service) = 0;
  // The service's reference to its debug context, which the service gives up.
  [[nodiscard]] virtual std::shared_ptr<IContextHandle> take_debug_context(
      IServiceHandlers& service) = 0;
};

}  // namespace script_runner

#endif  // ROUTER_SRC_SCRIPT_RUNNER_SRC_SCRIPT_RUNNER_SERVICE_FACTORY_H_
