#include "script_runner_context_pool.h"

#include <exception>
#include <stdexcept>
#include <utility>

#include "qn_thread.h"
#include "router/harness/logging.h"

namespace script_runner {

namespace {

constexpr const char* k_domain = "script_runner_plugin";
// Below this heap use a request may create a context.
constexpr double k_max_heap_usage_percent = 95.0;

}  // namespace

ContextPool::ContextPool(std::shared_ptr<IContextFactory> factory)
    : m_factory(std::move(factory)), m_release_thread([this] { release_thread(); }) {}

ContextPool::~ContextPool() { teardown(); }

std::shared_ptr<IContextHandle> ContextPool::get_context() {
  IContext* context = get();
  if (context == nullptr) return nullptr;
  return std::make_shared<PooledContextHandle>(this, context);
}

bool ContextPool::can_create() {
  return !m_creation_failed && m_factory->heap_usage_percent() < k_max_heap_usage_percent;
}

IContext* ContextPool::get() {
  std::uint64_t id = 0;
  {
    std::unique_lock lock(m_mutex);
    if (m_tearing_down) return nullptr;
    const auto take_idle = [this] {
      IContext* context = m_idle.front();
      m_idle.pop_front();
      return context;
    };
    if (!m_idle.empty()) return take_idle();
    if (!can_create() && m_live == 0) throw std::runtime_error(k_all_contexts_released);
    while (!can_create()) {
      m_condition.wait(lock);
      if (m_tearing_down) return nullptr;
      if (!m_idle.empty()) return take_idle();
      // The last context may have gone because its heap ran out: then a new one fits.
      if (m_live == 0 && !can_create()) throw std::runtime_error(k_all_contexts_released);
    }
    // Counted as live while it is created, so that a teardown waits for it.
    id = m_next_id;
    ++m_live;
  }
  IContext* context = nullptr;
  try {
    context = create(id);
  } catch (const std::exception&) {
    // The context's own start logs why; the pool serves the contexts it has.
    m_creation_failed = true;
    decrease_active_items();
    return get();
  }
  std::lock_guard lock(m_mutex);
  ++m_next_id;
  return context;
}

IContext* ContextPool::create(std::uint64_t id) { return m_factory->create(id).release(); }

void ContextPool::release(IContext* context) {
  const bool idle = context->is_idle();
  if (idle) {
    do_release(context);
    return;
  }
  // Pushed under the pool mutex: "Jit-CtxDispose" cannot delete the context, and so let a
  // teardown finish, before the push has stopped touching the queue.
  std::lock_guard lock(m_mutex);
  m_dispose_queue.push(context);
}

void ContextPool::do_release(IContext* context) {
  {
    std::lock_guard lock(m_mutex);
    if (!m_tearing_down) {
      m_idle.push_back(context);
      m_condition.notify_one();
      return;
    }
  }
  discard(context);
}

void ContextPool::release_thread() {
  qn_thread_self_setname("Jit-CtxDispose");
  for (;;) {
    IContext* context = m_dispose_queue.pop();
    if (context == nullptr) break;
    dispose(context);
  }
}

void ContextPool::dispose(IContext* context) {
  if (context->wait_for_idle()) {
    do_release(context);
    return;
  }
  terminate(context);
  discard(context);
}

void ContextPool::terminate(IContext* context) {
  try {
    m_factory->terminate(context);
  } catch (const std::exception& error) {
    quarn_harness::logging::log_error(k_domain, "Error terminating JavaScript context (%llu): %s",
                                      static_cast<unsigned long long>(context->id()),
                                      error.what());
  }
}

void ContextPool::discard(IContext* context) {
  delete context;
  decrease_active_items();
}

void ContextPool::decrease_active_items() {
  std::lock_guard lock(m_mutex);
  --m_live;
  m_condition.notify_all();
}

PoolCounts ContextPool::counts() {
  std::lock_guard lock(m_mutex);
  return {m_live, m_idle.size()};
}

void ContextPool::teardown() {
  do_teardown();
  if (m_release_thread.joinable()) {
    m_dispose_queue.push(nullptr);
    m_release_thread.join();
  }
}

void ContextPool::do_teardown() {
  {
    std::lock_guard lock(m_mutex);
    m_tearing_down = true;
    // A request waiting for a context gives up.
    m_condition.notify_all();
  }
  for (;;) {
    IContext* context = nullptr;
    {
      std::lock_guard lock(m_mutex);
      if (m_idle.empty()) break;
      context = m_idle.front();
      m_idle.pop_front();
    }
    discard(context);
  }
  std::unique_lock lock(m_mutex);
  m_condition.wait(lock, [this] { return m_live == 0; });
}

PooledContextHandle::PooledContextHandle(ContextPool* pool, IContext* context)
    : m_pool(pool), m_context(context) {}

PooledContextHandle::~PooledContextHandle() { m_pool->release(m_context); }

}  // namespace script_runner
