#include "script_runner_debug_context_handle.h"

#include <exception>
#include <utility>

#include "router/harness/logging.h"

namespace script_runner {

DebugContextHandle::DebugContextHandle(std::shared_ptr<IContextFactory> factory,
                                       const std::string& debug_port)
    : m_factory(std::move(factory)), m_context(m_factory->create_debug(debug_port)) {}

DebugContextHandle::~DebugContextHandle() = default;

void DebugContextHandle::stop() {
  try {
    m_factory->terminate(m_context.get());
  } catch (const std::exception& error) {
    quarn_harness::logging::log_error("script_runner_plugin",
                                      "Error terminating the debug context: %s", error.what());
  }
  m_factory->stop(m_context.get());
}

}  // namespace script_runner
