// DebugContextHandle: the handle of a service's one debug context. It owns the context;
// dropping the last reference deletes it, which ends its run thread.
//
// Threads: made and dropped by the service under the component's mutex, used by the
// callers that hold it, stopped by the service's teardown thread.

#ifndef ROUTER_SRC_SCRIPT_RUNNER_SRC_SCRIPT_RUNNER_DEBUG_CONTEXT_HANDLE_H_
#define ROUTER_SRC_SCRIPT_RUNNER_SRC_SCRIPT_RUNNER_DEBUG_CONTEXT_HANDLE_H_

#include <memory>
#include <string>

#include "script_runner_context_factory.h"
#include "script_runner_interface.h"

namespace script_runner {

class DebugContextHandle : public IContextHandle {
 public:
  DebugContextHandle(std::shared_ptr<IContextFactory> factory, const std::string& debug_port);
  ~DebugContextHandle() override;
  DebugContextHandle(const DebugContextHandle&) = delete;
  DebugContextHandle& operator=(const DebugContextHandle&) = delete;

  IContext* get() override { return m_context.get(); }

  // Interrupts the context's script and ends its run thread, so that nothing of it is left
  // on the engine; the handle stays, and its calls fail from then on.
  void stop();

 private:
  std::shared_ptr<IContextFactory> m_factory;
  std::unique_ptr<IContext> m_context;
};

}  // namespace script_runner

#endif  // ROUTER_SRC_SCRIPT_RUNNER_SRC_SCRIPT_RUNNER_DEBUG_CONTEXT_HANDLE_H_
