// Whether an isolate still exists, for native objects that can outlive it.
//
// Script values kept by native code (stores, script objects inside native maps) can be
// released after their isolate was torn down, when the engine has freed the thread records
// that a release would use. The isolate's owner publishes a flag for the isolate while it
// lives; a value takes its isolate's flag when it is made and makes no engine call once the
// flag reads false. Thread-safe.

#ifndef ROUTER_SRC_SCRIPT_RUNNER_SRC_UTILS_POLYGLOT_ISOLATE_LIVENESS_H_
#define ROUTER_SRC_SCRIPT_RUNNER_SRC_UTILS_POLYGLOT_ISOLATE_LIVENESS_H_

#include <atomic>
#include <memory>

#include "scriptrunner/poly_api.h"

namespace shcore::polyglot {

class Isolate_liveness {
 public:
  using Flag = std::shared_ptr<const std::atomic<bool>>;

  // The flag published for `isolate`; empty when nobody publishes one (a value is then
  // taken to live as long as it is used).
  [[nodiscard]] static Flag of(poly_isolate isolate);

  // Publishes a live flag for `isolate`.
  explicit Isolate_liveness(poly_isolate isolate);
  Isolate_liveness(const Isolate_liveness&) = delete;
  Isolate_liveness& operator=(const Isolate_liveness&) = delete;
  // Marks the isolate gone and withdraws its flag: to be destroyed once the isolate is torn
  // down (or its owner gives up on it).
  ~Isolate_liveness();

 private:
  poly_isolate m_isolate;
  std::shared_ptr<std::atomic<bool>> m_alive;
};

// Whether a value holding `flag` may still call the engine.
[[nodiscard]] inline bool is_alive(const Isolate_liveness::Flag& flag) {
  return flag == nullptr || flag->load(std::memory_order_acquire);
}

}  // namespace shcore::polyglot

#endif  // ROUTER_SRC_SCRIPT_RUNNER_SRC_UTILS_POLYGLOT_ISOLATE_LIVENESS_H_
