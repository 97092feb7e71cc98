// Store keeps one script value alive beyond the handle scope in which it was made, as a global
// reference; Polyglot_storage keeps any number of them by reference handle.
//
// A Store is used on the thread it was made with. Released anywhere else, or once that thread
// left the isolate or the isolate was torn down, it makes no engine call: the reference then
// goes when its context closes or with the isolate. Polyglot_storage locks its own mutex in every
// operation, but its engine calls must still come from a thread attached to the isolate.

#ifndef ROUTER_SRC_SCRIPT_RUNNER_SRC_UTILS_POLYGLOT_STORE_H_
#define ROUTER_SRC_SCRIPT_RUNNER_SRC_UTILS_POLYGLOT_STORE_H_

#include <mutex>
#include <unordered_map>

#include "scriptrunner/poly_api.h"
#include "utils/polyglot_isolate_liveness.h"

namespace shcore::polyglot {

class Store {
 public:
  Store() = default;
  // Empty for a null value; otherwise a global reference to it (Polyglot_error on failure).
  Store(poly_thread thread, poly_handle value);
  Store(Store&& other) noexcept;
  Store& operator=(Store&& other) noexcept;
  Store(const Store&) = delete;
  Store& operator=(const Store&) = delete;
  ~Store();

  // Deletes the reference. On failure with `throw_on_error` the Polyglot_error is thrown and
  // the store keeps its reference (the destructor tries again); otherwise the failure is
  // logged and the store ends empty.
  void reset(bool throw_on_error = true);
  // Forgets the reference without an engine call: it then goes with its context or isolate.
  void abandon();

  [[nodiscard]] poly_reference get() const { return m_reference; }
  [[nodiscard]] poly_thread thread() const { return m_thread; }
  [[nodiscard]] explicit operator bool() const { return m_reference != nullptr; }

 private:
  // Whether the reference can be deleted from the calling thread.
  [[nodiscard]] bool is_releasable_here() const;

  poly_thread m_thread = nullptr;
  poly_reference m_reference = nullptr;
  poly_isolate m_isolate = nullptr;
  Isolate_liveness::Flag m_isolate_alive;
};

class Polyglot_storage {
 public:
  explicit Polyglot_storage(poly_thread thread) : m_thread(thread) {}
  Polyglot_storage(const Polyglot_storage&) = delete;
  Polyglot_storage& operator=(const Polyglot_storage&) = delete;
  ~Polyglot_storage();

  // Keeps the value; returns its reference. std::logic_error when that reference is kept
  // already.
  poly_reference store(poly_handle value);
  // Releases a kept reference; std::logic_error for one that is not kept. Does nothing once
  // the storage is cleared.
  void erase(poly_reference reference);
  // Releases every reference, once.
  void clear();

 private:
  poly_thread m_thread;
  std::mutex m_mutex;
  std::unordered_map<poly_reference, Store> m_stores;
  bool m_cleared = false;
};

}  // namespace shcore::polyglot

#endif  // ROUTER_SRC_SCRIPT_RUNNER_SRC_UTILS_POLYGLOT_STORE_H_
