/*
 * Turns calls of module functions into statements for one JavaScript and hands them to its run
 * thread. Construction starts that thread; stop and the destructor both end it, so the language
 * may be told to stop twice. What is asked of the context in between goes straight to the
 * language, which does the waiting and the queueing.
 */
#include "script_runner_javascript_context.h"

#include <exception>

#include "router/harness/logging.h"
#include "script_runner_call_statement.h"
#include "script_runner_common_context.h"
#include "script_runner_javascript.h"

namespace script_runner {

// The language has to exist before start is called on it, which the declaration order of the
// members ensures. A failed start does not throw here; it leaves started() false for the creator
// to look at.
JavaScriptContext::JavaScriptContext(std::uint64_t id, CommonContext* common_context,
                                     const std::string& debug_port,
                                     std::chrono::milliseconds grace_period)
    : m_id(id),
      m_language(std::make_shared<JavaScript>(common_context, debug_port, grace_period)),
      m_started(m_language->start(id, common_context->file_system(), common_context->globals())) {}

JavaScriptContext::~JavaScriptContext() { m_language->stop(); }

std::string JavaScriptContext::execute(const std::string& module, const std::string& object,
                                       const std::string& function,
                                       const std::vector<shcore::Value>& parameters,
                                       int timeout_ms, ResultType result_type,
                                       const GlobalCallbacks& callbacks) {
  // Built on the caller's thread before anything is queued, so a refused parameter throws without
  // touching the run thread.
  const std::string statement = call_statement(module, object, function, parameters);
  return m_language->execute(statement, timeout_ms, result_type, callbacks);
}

bool JavaScriptContext::wait_for_idle() { return m_language->wait_for_idle(); }

bool JavaScriptContext::is_idle() { return m_language->is_idle(); }

void JavaScriptContext::terminate() { m_language->terminate_if_busy(); }

void JavaScriptContext::stop() {
  // Asked first, so that the script it interrupts gives no result of its own.
  m_language->stop_run_thread();
  // An exception from the interruption is logged and goes no further, because the join below has
  // to be reached in either case.
  try {
    m_language->terminate_if_busy();
  } catch (const std::exception& error) {
    quarn_harness::logging::log_error("script_runner_plugin",
                                      "Error terminating JavaScript context (%llu): %s",
                                      static_cast<unsigned long long>(m_id), error.what());
  }
  m_language->stop();
}

}  // namespace script_runner
