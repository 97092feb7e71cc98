/*
 * Builds, hands out and takes down the scripting runtime of one service. Construction only stores
 * settings; init creates the common context, then the context factory over it, then the pool over
 * that factory. After that, get_context serves from the pool or from a single debug context.
 * Teardown takes the chain apart in reverse, on its own thread or in the destructor. A heap size
 * set from outside counts only when init builds a common context.
 */
#include "script_runner_service_handlers.h"

#include <stdexcept>
#include <utility>

#include "qn_thread.h"
#include "router/harness/logging.h"
#include "script_runner_heap_rule.h"
#include "script_runner_javascript_context_factory.h"
#include "utils/utils_system.h"

namespace script_runner {

ServiceHandlers::Surroundings ServiceHandlers::default_surroundings() {
  return {.physical_memory = [] { return shcore::getPhysicalMemorySize(); },
          .now = [] { return std::chrono::system_clock::now(); },
          .contexts = [](CommonContext* common_context) -> std::shared_ptr<IContextFactory> {
            return std::make_shared<JavaScriptContextFactory>(common_context);
          }};
}

ServiceHandlers::ServiceHandlers(const ServiceHandlerConfig& config, Surroundings surroundings)
    : m_config(config), m_surroundings(std::move(surroundings)) {}

ServiceHandlers::ServiceHandlers(const ServiceHandlers& other)
    : IServiceHandlers(),
      m_config(other.m_config),
      m_heap_from_budget(other.m_heap_from_budget),
      m_surroundings(other.m_surroundings) {}

ServiceHandlers::~ServiceHandlers() {
  if (m_teardown_thread) {
    // The thread works on this object's members, so they must outlive it; destroying a joinable
    // std::thread would also end the process.
    m_teardown_thread->join();
  } else {
    tear_down_runtime();
  }
}

bool ServiceHandlers::init() {
  m_error.clear();
  init_common_context();
  if (m_common_context->start()) {
    m_contexts = m_surroundings.contexts(m_common_context.get());
    m_pool = std::make_shared<ContextPool>(m_contexts);
    return true;
  }
  m_error = m_common_context->error();
  if (m_error.empty()) m_error = k_fatal_error_initializing;
  return false;
}

void ServiceHandlers::init_common_context() {
  // Bytes to megabytes: 8589934592 becomes 8192.
  const std::uint64_t total_memory = m_surroundings.physical_memory() >> 20;
  const HeapDecision heap =
      decide_max_heap_size(total_memory, m_config.max_heap_size,
                           m_heap_from_budget ? HeapSetting::Budget : HeapSetting::Configured);
  for (const std::string& warning : heap.warnings) {
    quarn_harness::logging::log_warning("script_runner_plugin", "%s", warning.c_str());
  }
  // The old context goes first; a plain assignment would build the new one while the old still
  // exists.
  m_common_context.reset();
  m_common_context = std::make_unique<CommonContext>(
      m_config.file_system, m_config.module_files, m_config.globals,
      shcore::polyglot::IsolateArgs{.maximum_heap_size = heap.max_heap_size});
}

std::shared_ptr<IContextHandle> ServiceHandlers::get_context(const std::string& debug_port) {
  if (!m_common_context || m_common_context->failed()) {
    throw std::runtime_error(k_fatal_error_prevents_usage);
  }
  // A refused request does not reach this line, so it does not count as use.
  m_last_access = m_surroundings.now();
  if (debug_port.empty()) return m_pool->get_context();
  // Later requests naming another port get the same context until it is released.
  if (!m_debug_context) m_debug_context = std::make_shared<DebugContextHandle>(m_contexts, debug_port);
  return m_debug_context;
}

void ServiceHandlers::release_debug_context() { m_debug_context.reset(); }

std::optional<PoolCounts> ServiceHandlers::pool_counts() const {
  if (!m_pool) return std::nullopt;
  return m_pool->counts();
}

std::shared_ptr<IContextHandle> ServiceHandlers::take_debug_context() {
  // The move leaves the member empty, so a later teardown finds no debug context to stop.
  return std::move(m_debug_context);
}

void ServiceHandlers::teardown() {
  if (m_teardown_thread) return;
  m_teardown_thread = std::make_unique<std::thread>([this] { do_tear_down(); });
}

void ServiceHandlers::do_tear_down() {
  qn_thread_self_setname("Jit-TearDown");
  tear_down_runtime();
  // Set last, so that whoever reads true knows the runtime has been taken down.
  m_teardown_finished = true;
}

void ServiceHandlers::tear_down_runtime() {
  // The debug context's run thread ends first, while the isolate it is attached to is there;
  // a caller still holding its handle gets failing calls.
  if (m_debug_context) m_debug_context->stop();
  m_debug_context.reset();
  if (m_pool) {
    m_pool->teardown();
    m_pool.reset();
  }
  // The factory was made over a raw pointer to the common context, so it is dropped before that
  // context.
  m_contexts.reset();
  m_common_context.reset();
}

std::uint64_t ServiceHandlers::idle_time() const {
  const auto idle = m_surroundings.now() - m_last_access;
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::seconds>(idle).count());
}

std::uint64_t ServiceHandlers::memory_units() const {
  return m_config.memory_units.value_or(k_default_memory_units);
}

void ServiceHandlers::set_max_heap_size(std::uint64_t megabytes) {
  m_config.max_heap_size = megabytes;
  m_heap_from_budget = true;
}

}  // namespace script_runner
