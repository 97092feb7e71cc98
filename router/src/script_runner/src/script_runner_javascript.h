// JavaScript: one JavaScript context of a service together with its run thread, "Jit-Run".
// The run thread attaches to the service's isolate, builds the script context, installs the
// service's globals and the global functions (synch_return, synch_error, getSession,
// getCurrentTesselUserId, getContentSetPath), and then evaluates the statements that callers
// queue, one at a time; results travel back through the call channel. The service's base
// language (in CommonContext) is a JavaScript too, used on "Jit-Common" without a run thread.
// It also converts script objects, arrays and errors into native values and Dates into
// script values.
//
// Threads: every engine call of a started context, every global function and every
// conversion runs on its run thread. Other threads reach it only through execute,
// wait_for_idle, is_idle, set_processing_state, terminate and stop.

#ifndef ROUTER_SRC_SCRIPT_RUNNER_SRC_SCRIPT_RUNNER_JAVASCRIPT_H_
#define ROUTER_SRC_SCRIPT_RUNNER_SRC_SCRIPT_RUNNER_JAVASCRIPT_H_

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "languages/polyglot_javascript.h"
#include "script_runner_call_channel.h"
#include "script_runner_errors.h"
#include "script_runner_interface.h"
#include "script_runner_processing_state.h"
#include "script_runner_queue_items.h"
#include "script_runner_result_text.h"
#include "script_runner_value.h"
#include "utils/polyglot_store.h"

namespace shcore::polyglot {
class Polyglot_error;
class Session;
}  // namespace shcore::polyglot

namespace script_runner {

class CommonContext;

class JavaScript : public shcore::polyglot::Java_script_interface {
 public:
  JavaScript(CommonContext* common_context, const std::string& debug_port,
             std::chrono::milliseconds grace_period = CallChannel::k_default_grace_period);
  // Stops the run thread.
  ~JavaScript() override;

  // Starts the run thread and waits for its setup; true when the context is ready.
  bool start(std::uint64_t id, const std::shared_ptr<shcore::polyglot::IFile_system>& file_system,
             const std::shared_ptr<shcore::Value::Map_type>& globals);
  // Asks the run thread to stop after its current statement and joins it.
  void stop();
  // Only asks.
  void stop_run_thread();

  using Java_script_interface::create_source;
  using Java_script_interface::eval;
  // A module source of `code` under `name`; Polyglot_error on failure.
  [[nodiscard]] poly_source create_source(const std::string& name, const std::string& code) const;
  poly_status eval(poly_source source, poly_value* result);

  // Callers. See CallChannel::execute; timeout_ms applies unless this is a debug context.
  std::string execute(const std::string& statement, int timeout_ms, ResultType result_type,
                      const GlobalCallbacks& callbacks);
  bool wait_for_idle() { return m_channel.wait_for_idle(); }
  [[nodiscard]] bool is_idle() { return m_channel.is_idle(); }
  void set_processing_state(ProcessingState state) { m_channel.set_processing_state(state); }
  // Interrupts the running script when the context runs or was abandoned running one.
  void terminate_if_busy();
  [[nodiscard]] std::uint64_t id() const { return m_id; }

  [[nodiscard]] static std::string get_parameter_string(
      const std::vector<shcore::Value>& parameters);

  // Conversions of the type bridge.
  [[nodiscard]] poly_value from_native_object(
      const std::shared_ptr<shcore::polyglot::Object_bridge>& object) const override;
  [[nodiscard]] shcore::Value to_native_object(poly_value value,
                                               const std::string& class_name) override;
  void output_handler(const char* bytes, std::size_t length) override;
  void error_handler(const char* bytes, std::size_t length) override;

  // The global functions.
  void synch_return(const std::vector<poly_value>& args);
  void synch_error(const std::vector<poly_value>& args);
  shcore::Value get_session(const std::vector<shcore::Value>& args);
  poly_value get_current_tessel_user_id();
  shcore::Value get_content_set_path(const std::vector<shcore::Value>& args);

 private:
  void run();
  void set_up();
  void install_global_functions();
  void run_statement(const Code& code);
  void resolve_promise(poly_value promise);
  // Converts the settled value of a call (or the failure to) into its result.
  void settle(poly_value value, ResultState state);
  void create_result(const shcore::Value& value, ResultState state);
  void create_result(const shcore::polyglot::Polyglot_error& error, ErrorOrigin origin);
  void queue(const ResultText& result);
  // The call's statement has ended: its sessions go.
  void end_of_statement();
  void reset_call_sessions();
  [[nodiscard]] GlobalCallbacks current_callbacks();
  shcore::Value native_object(poly_value value);
  shcore::Value native_array(poly_value value);

  CommonContext* m_common_context;
  CallChannel m_channel;
  std::unique_ptr<std::thread> m_run_thread;  // "Jit-Run"
  std::shared_ptr<shcore::polyglot::IFile_system> m_file_system;
  std::shared_ptr<shcore::Value::Map_type> m_globals;
  std::uint64_t m_id = 0;
  ResultType m_result_type = ResultType::Json;
  shcore::polyglot::Store m_resolver;
  // Sessions handed out while the current call runs.
  std::vector<std::shared_ptr<shcore::polyglot::Session>> m_call_sessions;
  // Levels of script objects being converted at the moment.
  std::size_t m_conversion_depth = 0;
};

}  // namespace script_runner

#endif  // ROUTER_SRC_SCRIPT_RUNNER_SRC_SCRIPT_RUNNER_JAVASCRIPT_H_
