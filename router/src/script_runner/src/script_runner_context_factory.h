// What a context pool needs of its service's engine: new started contexts, the use of the
// engine heap, and a way to stop the script of a context that will not come back idle.

#ifndef ROUTER_SRC_SCRIPT_RUNNER_SRC_SCRIPT_RUNNER_CONTEXT_FACTORY_H_
#define ROUTER_SRC_SCRIPT_RUNNER_SRC_SCRIPT_RUNNER_CONTEXT_FACTORY_H_

#include <cstdint>
#include <memory>

#include "script_runner_interface.h"

namespace script_runner {

class IContextFactory {
 public:
  virtual ~IContextFactory() = default;

  // A context whose run thread is up; throws std::runtime_error when it did not start.
  virtual std::unique_ptr<IContext> create(std::uint64_t id) = 0;
  // The engine heap in use, as a percentage of its maximum.
  virtual double heap_usage_percent() = 0;
  // Interrupts the script that a context made by create is running; does nothing for a
  // context that runs none or has stopped. May throw.
  virtual void terminate(IContext* context) = 0;
};

}  // namespace script_runner

#endif  // ROUTER_SRC_SCRIPT_RUNNER_SRC_SCRIPT_RUNNER_CONTEXT_FACTORY_H_
