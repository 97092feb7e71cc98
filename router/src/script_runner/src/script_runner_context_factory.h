// What a service's contexts are made of: new started contexts for its pool, its debug
// context, the use of the engine heap, and ways to stop the script and the run thread of
// a context that will not come back idle or must go before the engine does.

#ifndef ROUTER_SRC_SCRIPT_RUNNER_SRC_SCRIPT_RUNNER_CONTEXT_FACTORY_H_
#define ROUTER_SRC_SCRIPT_RUNNER_SRC_SCRIPT_RUNNER_CONTEXT_FACTORY_H_

#include <cstdint>
#include <memory>
#include <string>

#include "script_runner_interface.h"

namespace script_runner {

class IContextFactory {
 public:
  virtual ~IContextFactory() = default;

  // A context whose run thread is up; throws std::runtime_error when it did not start.
  virtual std::unique_ptr<IContext> create(std::uint64_t id) = 0;
  // The debug context (id 0) for `debug_port`, also when its run thread did not start
  // (its calls then fail).
  virtual std::unique_ptr<IContext> create_debug(const std::string& debug_port) = 0;
  // The engine heap in use, as a percentage of its maximum.
  virtual double heap_usage_percent() = 0;
  // Interrupts the script that a context made by create is running; does nothing for a
  // context that runs none or has stopped. May throw.
  virtual void terminate(IContext* context) = 0;
  // Interrupts the script of a context made here and ends its run thread; its calls fail
  // from then on, also one that waits.
  virtual void stop(IContext* context) = 0;
};

}  // namespace script_runner

#endif  // ROUTER_SRC_SCRIPT_RUNNER_SRC_SCRIPT_RUNNER_CONTEXT_FACTORY_H_
