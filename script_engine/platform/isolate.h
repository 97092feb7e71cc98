// The runtime's isolate, the object behind a poly_isolate: a group of script contexts that
// share heap settings, the object handle table and the attached threads. Each context gets a
// script engine instance of its own when it is first used, so that the isolate's threads run
// scripts at the same time.
#ifndef SCRIPT_ENGINE_PLATFORM_ISOLATE_H_
#define SCRIPT_ENGINE_PLATFORM_ISOLATE_H_

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "script_engine/platform/cleaner.h"
#include "script_engine/platform/heap_options.h"
#include "script_engine/platform/object_handle_table.h"
#include "script_engine/platform/runtime_services.h"
#include "scriptrunner/poly_api.h"

namespace scriptrunner::platform {

class IsolateThread;
class ScriptContext;

class Isolate {
 public:
  Isolate(uint64_t id, HeapOptions heap_options)
      : id_(id),
        heap_options_(heap_options),
        services_(std::make_shared<RuntimeServices>(heap_options)),
        cleaner_(std::make_shared<Cleaner>(*this)) {}
  Isolate(const Isolate&) = delete;
  Isolate& operator=(const Isolate&) = delete;
  ~Isolate();

  [[nodiscard]] static Isolate& from(poly_isolate isolate) {
    return *reinterpret_cast<Isolate*>(isolate);
  }
  [[nodiscard]] poly_isolate handle() { return reinterpret_cast<poly_isolate>(this); }

  [[nodiscard]] uint64_t id() const { return id_; }
  [[nodiscard]] const HeapOptions& heap_options() const { return heap_options_; }
  [[nodiscard]] ObjectHandleTable& object_handles() { return object_handles_; }
  [[nodiscard]] RuntimeServices& services() { return *services_; }
  [[nodiscard]] const std::shared_ptr<RuntimeServices>& shared_services() const {
    return services_;
  }
  // The reference cleaner, which native objects keep to queue their clean-up.
  [[nodiscard]] const std::shared_ptr<Cleaner>& cleaner() const { return cleaner_; }

  // Attached threads, guarded by the entry points' registry mutex.
  std::vector<std::shared_ptr<IsolateThread>> threads;

  // Records a context made in the isolate: its engine instance goes with the isolate.
  void register_context(const std::shared_ptr<ScriptContext>& context);
  // Runs `visit` on every context of the isolate that is still alive.
  void for_each_context(const std::function<void(ScriptContext&)>& visit);

  // The runtime's initialization, once per isolate: the first call starts the context closer
  // thread, then runs `hooks` (the rest of the start-up); later calls do nothing. A call while
  // another is still initializing is a fatal error.
  void initialize_runtime(const std::function<void()>& hooks);

  // The pending-close slot: at most one context waits there for the closer thread. False when
  // the slot is taken.
  [[nodiscard]] bool request_close(std::shared_ptr<ScriptContext> context);
  // Empties the slot.
  [[nodiscard]] std::shared_ptr<ScriptContext> take_close_request();

  // A thread detaches: what the runtime keeps for it goes.
  void forget_thread(std::thread::id owner) { services_->recurring.remove(owner); }

  // Releases everything the isolate holds: the state of `detached` (its former threads), the
  // object handles and the contexts' engine instances. No thread may be inside a call;
  // nothing calls back into the caller afterwards.
  void shut_down(const std::vector<std::shared_ptr<IsolateThread>>& detached);

 private:
  // ContextCloserThread: closes the context waiting in the pending-close slot, waking every
  // 200 ms.
  void close_pending_contexts(const std::stop_token& stop);

  uint64_t id_;
  HeapOptions heap_options_;
  ObjectHandleTable object_handles_;

  std::mutex contexts_mutex_;
  std::vector<std::weak_ptr<ScriptContext>> contexts_;

  std::shared_ptr<RuntimeServices> services_;
  std::shared_ptr<Cleaner> cleaner_;

  std::mutex pending_close_mutex_;
  std::shared_ptr<ScriptContext> pending_close_;

  enum class Initialization { kNone, kInProgress, kDone };
  std::atomic<Initialization> initialization_{Initialization::kNone};
  std::mutex closer_mutex_;
  std::condition_variable_any closer_wake_;
  std::jthread closer_;  // last: stopped before the members it uses go
};

}  // namespace scriptrunner::platform

#endif  // SCRIPT_ENGINE_PLATFORM_ISOLATE_H_
