/*
 * Makes JavaScript contexts that share one common context and grace period, and later interrupts
 * or stops them through the general context interface. Those calls cast the context down without a
 * check, so a context of another kind must not be passed in.
 */
#include "script_runner_javascript_context_factory.h"

#include <cmath>
#include <stdexcept>

#include "script_runner_common_context.h"
#include "script_runner_context_pool.h"
#include "script_runner_javascript_context.h"

namespace script_runner {

namespace {

JavaScriptContext& javascript(IContext* context) {
  // Every context of a service is made here.
  return *static_cast<JavaScriptContext*>(context);
}

}  // namespace

std::unique_ptr<IContext> JavaScriptContextFactory::create(std::uint64_t id) {
  auto context = std::make_unique<JavaScriptContext>(id, m_common_context, "", m_grace_period);
  // The throw destroys the new context, whose destructor stops the language first.
  if (!context->started()) throw std::runtime_error(k_failed_initializing_context);
  return context;
}

std::unique_ptr<IContext> JavaScriptContextFactory::create_debug(const std::string& debug_port) {
  return std::make_unique<JavaScriptContext>(0, m_common_context, debug_port, m_grace_period);
}

double JavaScriptContextFactory::heap_usage_percent() {
  const double percent = m_common_context->get_heap_usage_percent();
  // NaN stands for an unknown use and is reported as 0, so comparisons with a limit stay
  // meaningful.
  return std::isnan(percent) ? 0.0 : percent;
}

void JavaScriptContextFactory::terminate(IContext* context) { javascript(context).terminate(); }

void JavaScriptContextFactory::stop(IContext* context) { javascript(context).stop(); }

}  // namespace script_runner
