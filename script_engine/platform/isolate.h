// The runtime's isolate, the object behind a poly_isolate: a group of script contexts that
// share heap settings, the object handle table and the attached threads. Each context gets a
// script engine instance of its own when it is first used, so that the isolate's threads run
// scripts at the same time.
#ifndef SCRIPT_ENGINE_PLATFORM_ISOLATE_H_
#define SCRIPT_ENGINE_PLATFORM_ISOLATE_H_

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "script_engine/platform/heap_options.h"
#include "script_engine/platform/object_handle_table.h"
#include "scriptrunner/poly_api.h"

namespace scriptrunner::platform {

class IsolateThread;
class ScriptContext;

class Isolate {
 public:
  Isolate(uint64_t id, HeapOptions heap_options) : id_(id), heap_options_(heap_options) {}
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

  // Attached threads, guarded by the entry points' registry mutex.
  std::vector<std::shared_ptr<IsolateThread>> threads;

  // Records a context made in the isolate: its engine instance goes with the isolate.
  void register_context(const std::shared_ptr<ScriptContext>& context);

  // The pending-close slot: at most one context waits there for the closer thread. False when
  // the slot is taken.
  [[nodiscard]] bool request_close(std::shared_ptr<ScriptContext> context);
  // Empties the slot.
  [[nodiscard]] std::shared_ptr<ScriptContext> take_close_request();

  // Releases everything the isolate holds: the state of `detached` (its former threads), the
  // object handles and the contexts' engine instances. No thread may be inside a call;
  // nothing calls back into the caller afterwards.
  void shut_down(const std::vector<std::shared_ptr<IsolateThread>>& detached);

 private:
  uint64_t id_;
  HeapOptions heap_options_;
  ObjectHandleTable object_handles_;

  std::mutex contexts_mutex_;
  std::vector<std::weak_ptr<ScriptContext>> contexts_;

  std::mutex pending_close_mutex_;
  std::shared_ptr<ScriptContext> pending_close_;
};

}  // namespace scriptrunner::platform

#endif  // SCRIPT_ENGINE_PLATFORM_ISOLATE_H_
