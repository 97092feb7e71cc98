/*
 * Makes a debug context through the factory, which member order sets first and which also stops
 * it; stop() keeps the context owned here.
 */
#include "script_runner_debug_context_handle.h"

#include <utility>

namespace script_runner {

DebugContextHandle::DebugContextHandle(std::shared_ptr<IContextFactory> factory,
                                       const std::string& debug_port)
    : m_factory(std::move(factory)), m_context(m_factory->create_debug(debug_port)) {}

DebugContextHandle::~DebugContextHandle() = default;

void DebugContextHandle::stop() { m_factory->stop(m_context.get()); }

}  // namespace script_runner
