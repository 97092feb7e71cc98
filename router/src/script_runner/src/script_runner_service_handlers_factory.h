// The component's maker of ServiceHandlers runtimes, all in the same surroundings.

#ifndef ROUTER_SRC_SCRIPT_RUNNER_SRC_SCRIPT_RUNNER_SERVICE_HANDLERS_FACTORY_H_
#define ROUTER_SRC_SCRIPT_RUNNER_SRC_SCRIPT_RUNNER_SERVICE_HANDLERS_FACTORY_H_

#include <memory>

#include "script_runner_service_factory.h"
#include "script_runner_service_handlers.h"

namespace script_runner {

// Makes services and reaches the operations that the caller interface lacks. Each service made by
// create gets a copy of the stored surroundings, so all of them see the same memory, clock and
// context maker. The other methods cast the interface back to the concrete class by reference, so
// a service of another class raises std::bad_cast instead of being misread.
class ServiceHandlersFactory : public IServiceFactory {
 public:
  explicit ServiceHandlersFactory(ServiceHandlers::Surroundings surroundings)
      : m_surroundings(std::move(surroundings)) {}

  std::shared_ptr<IServiceHandlers> create(const ServiceHandlerConfig& config) override {
    return std::make_shared<ServiceHandlers>(config, m_surroundings);
  }
  std::shared_ptr<IServiceHandlers> copy(const IServiceHandlers& service) override {
    // The copy constructor takes the surroundings of the source service, not those stored in this
    // factory.
    return std::make_shared<ServiceHandlers>(dynamic_cast<const ServiceHandlers&>(service));
  }
  bool teardown_finished(const IServiceHandlers& service) override {
    return dynamic_cast<const ServiceHandlers&>(service).teardown_finished();
  }
  std::optional<PoolCounts> pool_counts(const IServiceHandlers& service) override {
    return dynamic_cast<const ServiceHandlers&>(service).pool_counts();
  }
  std::shared_ptr<IContextHandle> take_debug_context(IServiceHandlers& service) override {
    return dynamic_cast<ServiceHandlers&>(service).take_debug_context();
  }

 private:
  ServiceHandlers::Surroundings m_surroundings;
};

}  // namespace script_runner

#endif  // ROUTER_SRC_SCRIPT_RUNNER_SRC_SCRIPT_RUNNER_SERVICE_HANDLERS_FACTORY_H_
