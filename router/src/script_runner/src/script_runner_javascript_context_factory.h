// The contexts of a service over its common context: JavaScriptContexts for its pool and
// its debug context.

#ifndef ROUTER_SRC_SCRIPT_RUNNER_SRC_SCRIPT_RUNNER_JAVASCRIPT_CONTEXT_FACTORY_H_
#define ROUTER_SRC_SCRIPT_RUNNER_SRC_SCRIPT_RUNNER_JAVASCRIPT_CONTEXT_FACTORY_H_

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "script_runner_call_channel.h"
#include "script_runner_context_factory.h"

namespace script_runner {

class CommonContext;

class JavaScriptContextFactory : public IContextFactory {
 public:
  // `grace_period`: how long a busy context is waited for.
  explicit JavaScriptContextFactory(
      CommonContext* common_context,
      std::chrono::milliseconds grace_period = CallChannel::k_default_grace_period)
      : m_common_context(common_context), m_grace_period(grace_period) {}

  // Throws k_failed_initializing_context when the context did not start.
  std::unique_ptr<IContext> create(std::uint64_t id) override;
  std::unique_ptr<IContext> create_debug(const std::string& debug_port) override;
  // An unknown heap use (no counters) does not stop new contexts.
  double heap_usage_percent() override;
  void terminate(IContext* context) override;
  void stop(IContext* context) override;

 private:
  CommonContext* m_common_context;
  std::chrono::milliseconds m_grace_period;
};

}  // namespace script_runner

#endif  // ROUTER_SRC_SCRIPT_RUNNER_SRC_SCRIPT_RUNNER_JAVASCRIPT_CONTEXT_FACTORY_H_
