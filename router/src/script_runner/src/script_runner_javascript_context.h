// JavaScriptContext: the execution context that callers get: one JavaScript with its run
// thread. execute turns a call of a module function into a statement for it.
//
// Threads: execute from the holder of the context's handle (calls on one context wait for
// each other); wait_for_idle, is_idle, terminate and stop from the pool and the service.

#ifndef ROUTER_SRC_SCRIPT_RUNNER_SRC_SCRIPT_RUNNER_JAVASCRIPT_CONTEXT_H_
#define ROUTER_SRC_SCRIPT_RUNNER_SRC_SCRIPT_RUNNER_JAVASCRIPT_CONTEXT_H_

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "script_runner_call_channel.h"
#include "script_runner_interface.h"

namespace script_runner {

class CommonContext;
class JavaScript;

class JavaScriptContext : public IContext {
 public:
  // Starts the context's run thread over the common context's file system and globals.
  JavaScriptContext(std::uint64_t id, CommonContext* common_context,
                    const std::string& debug_port,
                    std::chrono::milliseconds grace_period = CallChannel::k_default_grace_period);
  // Stops the run thread.
  ~JavaScriptContext() override;
  JavaScriptContext(const JavaScriptContext&) = delete;
  JavaScriptContext& operator=(const JavaScriptContext&) = delete;

  // Whether the run thread came up.
  [[nodiscard]] bool started() const { return m_started; }

  // Throws std::invalid_argument for parameters that cannot be passed, before anything runs.
  std::string execute(const std::string& module, const std::string& object,
                      const std::string& function, const std::vector<shcore::Value>& parameters,
                      int timeout_ms, ResultType result_type,
                      const GlobalCallbacks& callbacks) override;
  bool wait_for_idle() override;
  bool is_idle() override;
  std::uint64_t id() override { return m_id; }

  // Interrupts the script of a busy context.
  void terminate();
  // Interrupts the script of a busy context and ends the run thread; calls fail from then
  // on, also one that waits.
  void stop();

  [[nodiscard]] JavaScript& language() { return *m_language; }

 private:
  std::uint64_t m_id;
  std::shared_ptr<JavaScript> m_language;
  bool m_started;
};

}  // namespace script_runner

#endif  // ROUTER_SRC_SCRIPT_RUNNER_SRC_SCRIPT_RUNNER_JAVASCRIPT_CONTEXT_H_
