// CommonContext: the engine side of one service. It owns the service's isolate, the engine
// that the service's JavaScript contexts share, and a base JavaScript language into which the
// service's module files are imported once. All of it is made and torn down on
// one thread per service, "Jit-Common", which lives as long as the object: it brings the
// isolate up, reports to start(), waits for the destructor's finish request and then tears
// the isolate down.
//
// Threads: start() and the destructor on the owner's thread; initialize, finalize and
// create_engine on "Jit-Common"; the engine's log handlers on any thread; failed(), error()
// and the accessors on any thread once start() has returned.

#ifndef ROUTER_SRC_SCRIPT_RUNNER_SRC_SCRIPT_RUNNER_COMMON_CONTEXT_H_
#define ROUTER_SRC_SCRIPT_RUNNER_SRC_SCRIPT_RUNNER_COMMON_CONTEXT_H_

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "languages/polyglot_common_context.h"
#include "script_runner_value.h"
#include "utils/polyglot_store.h"

namespace shcore::polyglot {
class IFile_system;
}  // namespace shcore::polyglot

namespace script_runner {

class JavaScript;

class CommonContext : public shcore::polyglot::Polyglot_common_context {
 public:
  CommonContext(std::shared_ptr<shcore::polyglot::IFile_system> file_system,
                std::vector<std::string> module_files,
                std::shared_ptr<shcore::Value::Map_type> globals,
                shcore::polyglot::IsolateArgs isolate_args);
  // Asks "Jit-Common" to tear the isolate down and joins it.
  ~CommonContext() override;

  // Starts "Jit-Common" and waits until the isolate is up (true) or failed (false, with
  // the reason in error()). Called once.
  bool start();

  [[nodiscard]] bool failed() const { return m_failed; }
  [[nodiscard]] std::string error() const;
  [[nodiscard]] const std::shared_ptr<shcore::polyglot::IFile_system>& file_system() const {
    return m_file_system;
  }
  [[nodiscard]] const std::shared_ptr<shcore::Value::Map_type>& globals() const {
    return m_globals;
  }
  [[nodiscard]] const std::vector<std::string>& module_files() const { return m_module_files; }

  // Set once the engine reported a fatal error in any service of the process.
  [[nodiscard]] static bool global_fatal_error() { return m_global_fatal_error; }

  // Brings the isolate up, then the base language with the service's modules; a module that
  // fails to load does not fail the service.
  void initialize(const shcore::polyglot::IsolateArgs& args) override;
  void finalize() override;
  void fatal_error() override;
  void flush() override;
  void log(const char* bytes, std::size_t length) override;
  poly_engine create_engine() override;
  shcore::polyglot::Garbage_collector::Config gc_config() override;

 protected:
  // Asks "Jit-Common" to finish and joins it. A class that overrides what that thread calls
  // calls this in its own destructor, before its overrides go.
  void finish();

 private:
  void life_cycle_thread();

  std::shared_ptr<shcore::polyglot::IFile_system> m_file_system;
  std::vector<std::string> m_module_files;
  std::shared_ptr<shcore::Value::Map_type> m_globals;
  shcore::polyglot::IsolateArgs m_isolate_args;
  std::shared_ptr<JavaScript> m_language;
  std::vector<shcore::polyglot::Store> m_module_sources;

  mutable std::mutex m_state_mutex;
  std::condition_variable m_started;
  bool m_initialized = false;
  std::atomic<bool> m_failed{false};
  std::string m_error;

  std::mutex m_finish_mutex;
  std::condition_variable m_finish;
  bool m_finish_requested = false;

  std::thread m_life_cycle_thread;  // "Jit-Common"

  static std::atomic<bool> m_global_fatal_error;
};

}  // namespace script_runner

#endif  // ROUTER_SRC_SCRIPT_RUNNER_SRC_SCRIPT_RUNNER_COMMON_CONTEXT_H_
