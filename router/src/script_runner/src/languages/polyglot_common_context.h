// Polyglot_common_context: the owner of one engine isolate. It creates the isolate with
// optional heap sizes, keeps the creating thread's attachment, opens the isolate-wide handle
// scope, routes the runtime's log, flush and fatal-error reports to its three pure handlers,
// holds the engine that language objects share, owns the registry of native objects handed to
// the isolate's scripts, and reads the runtime's heap counters.
//
// initialize and finalize run on the thread that owns the isolate. get_heap_usage_percent and
// get_gc_status may be called from any thread. The three handlers run on whichever thread the
// runtime reports from: a derived class makes them thread-safe.

#ifndef ROUTER_SRC_SCRIPT_RUNNER_SRC_LANGUAGES_POLYGLOT_COMMON_CONTEXT_H_
#define ROUTER_SRC_SCRIPT_RUNNER_SRC_LANGUAGES_POLYGLOT_COMMON_CONTEXT_H_

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "languages/polyglot_garbage_collector.h"
#include "native_wrappers/polyglot_collectable.h"
#include "scriptrunner/poly_api.h"
#include "utils/polyglot_isolate_liveness.h"
#include "utils/polyglot_scope.h"
#include "utils/polyglot_store.h"

namespace shcore::polyglot {

// Heap sizes of a new isolate in megabytes; an empty one is left to the runtime.
struct IsolateArgs {
  std::optional<uint64_t> initial_heap_size{};
  std::optional<uint64_t> maximum_heap_size{};
  std::optional<uint64_t> young_generation_size{};
};

class Polyglot_common_context {
 public:
  Polyglot_common_context() = default;
  Polyglot_common_context(const Polyglot_common_context&) = delete;
  Polyglot_common_context& operator=(const Polyglot_common_context&) = delete;
  virtual ~Polyglot_common_context();

  // Creates the isolate, opens the global scope, registers the handlers, makes the engine and
  // finds the heap counters. Throws Polyglot_generic_error or Polyglot_error. An override
  // calls it first.
  virtual void initialize(const IsolateArgs& args);
  // Releases the engine, closes the global scope, tears the isolate down and deletes the
  // native objects whose proxies were released. An override does its own work first.
  virtual void finalize();

  virtual void fatal_error() = 0;
  virtual void flush() = 0;
  // One piece of runtime log output, not NUL-terminated.
  virtual void log(const char* bytes, std::size_t length) = 0;

  // The shared engine, made on thread(); the base gives none.
  virtual poly_engine create_engine();
  // Nothing reads this yet; the base configuration sets nothing.
  virtual Garbage_collector::Config gc_config();

  // Replaces the engine with a new one from create_engine() when it gives one.
  void init_engine();

  // Heap in use as a percentage of the maximum heap; 0.0/0.0 when no counters were found.
  [[nodiscard]] double get_heap_usage_percent() const;
  // "Idle", "Running", or "Unknown" when the runtime does not say.
  [[nodiscard]] std::string get_gc_status() const;

  // Deletes the native objects whose proxies were released.
  void clean_collectables();

  [[nodiscard]] poly_isolate isolate() const { return m_isolate; }
  [[nodiscard]] poly_thread thread() const { return m_thread; }
  [[nodiscard]] poly_engine engine() const { return m_engine.get(); }
  [[nodiscard]] Collectable_registry& registry() { return m_registry; }
  // Sum of the generations' maximum capacities in bytes, fixed by initialize.
  [[nodiscard]] int64_t maximum_heap() const { return m_maximum_heap; }

  // Registered with the runtime, the context as data.
  static void log_callback(const char* bytes, std::size_t length, void* data);
  static void flush_callback(void* data);
  static void fatal_error_callback(void* data);

 protected:
  // Hands the isolate arguments to the engine (poly_set_isolate_params).
  virtual int set_isolate_params(poly_isolate_params* params, int argc, char** argv);

 private:
  void create_isolate(const IsolateArgs& args);
  void find_counters();

  // Declared first so that it goes last: stores released by the members below look at it.
  std::unique_ptr<Isolate_liveness> m_isolate_alive;
  poly_isolate m_isolate = nullptr;
  poly_thread m_thread = nullptr;
  Store m_engine;
  std::unique_ptr<Polyglot_scope> m_global_scope;
  Collectable_registry m_registry;
  int64_t m_maximum_heap = 0;
  int64_t* m_gc_in_progress = nullptr;
  std::vector<int64_t*> m_capacities;
  // The counters live as long as the isolate; readers stop looking once it goes.
  std::atomic<bool> m_counters_valid{false};
};

}  // namespace shcore::polyglot

#endif  // ROUTER_SRC_SCRIPT_RUNNER_SRC_LANGUAGES_POLYGLOT_COMMON_CONTEXT_H_
