// ContextPool: the JavaScript contexts of one service. A request takes the oldest idle
// context, or creates one while the engine heap is below 95 % of its maximum, or waits for
// one to come back. A context comes back when its handle (PooledContextHandle) is dropped:
// an idle one to the idle list, a busy one to "Jit-CtxDispose", which gives it its grace
// period, stops its script when it is still busy, and then reuses or deletes it.
//
// Threads: requests come one at a time (under the component's mutex); handles are dropped
// on any thread; "Jit-CtxDispose" disposes; the service's teardown thread tears down. The
// pool mutex is taken after the component's mutex; contexts are deleted outside it, and
// waiters are woken while it is held, so that nothing touches the pool once the teardown
// has seen the last context go.

#ifndef ROUTER_SRC_SCRIPT_RUNNER_SRC_SCRIPT_RUNNER_CONTEXT_POOL_H_
#define ROUTER_SRC_SCRIPT_RUNNER_SRC_SCRIPT_RUNNER_CONTEXT_POOL_H_

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

#include "router/harness/waiting_queue.h"
#include "script_runner_context_factory.h"
#include "script_runner_interface.h"

namespace script_runner {

inline constexpr const char* k_all_contexts_released =
    "All the contexts on the pool have been released.";
inline constexpr const char* k_failed_initializing_context =
    "Failed initializing JavaScriptContext";

class ContextPool {
 public:
  explicit ContextPool(std::shared_ptr<IContextFactory> factory);
  // Tears down (waits until every context of the pool is gone).
  ~ContextPool();
  ContextPool(const ContextPool&) = delete;
  ContextPool& operator=(const ContextPool&) = delete;

  // A handle over get(), or an empty pointer while tearing down.
  std::shared_ptr<IContextHandle> get_context();
  // A context for the caller's exclusive use until it is released; null while tearing
  // down. Throws k_all_contexts_released when no context can be had and none is alive.
  IContext* get();
  // Gives a context of get() back.
  void release(IContext* context);
  [[nodiscard]] PoolCounts counts();
  // Deletes idle contexts, waits until no context of the pool is alive and stops
  // "Jit-CtxDispose". Returning contexts are deleted from then on.
  void teardown();

 private:
  IContext* create(std::uint64_t id);
  bool can_create();
  void do_release(IContext* context);
  void dispose(IContext* context);
  void terminate(IContext* context);
  void discard(IContext* context);
  void do_teardown();
  void release_thread();
  void decrease_active_items();

  std::shared_ptr<IContextFactory> m_factory;
  quarn_harness::WaitingQueueAdaptor<quarn_harness::MPSCQueueDV<IContext*>> m_dispose_queue;
  std::mutex m_mutex;
  std::condition_variable m_condition;  // a context came back idle or went
  bool m_tearing_down = false;
  std::deque<IContext*> m_idle;
  std::uint64_t m_next_id = 0;
  // Contexts created (or being created) and not yet deleted.
  std::uint64_t m_live = 0;
  std::atomic<bool> m_creation_failed{false};
  std::thread m_release_thread;  // "Jit-CtxDispose"; last, so that it starts last
};

class PooledContextHandle : public IContextHandle {
 public:
  PooledContextHandle(ContextPool* pool, IContext* context);
  ~PooledContextHandle() override;
  PooledContextHandle(const PooledContextHandle&) = delete;
  PooledContextHandle& operator=(const PooledContextHandle&) = delete;

  IContext* get() override { return m_context; }

 private:
  ContextPool* m_pool;
  IContext* m_context;
};

}  // namespace script_runner

#endif  // ROUTER_SRC_SCRIPT_RUNNER_SRC_SCRIPT_RUNNER_CONTEXT_POOL_H_
