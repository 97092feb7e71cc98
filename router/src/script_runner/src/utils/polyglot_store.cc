/*
 * Owns engine references through movable Store objects, whose release calls the engine while the
 * isolate lives and the caller is on the store's own thread. Polyglot_storage keys each Store by
 * its own reference, so the handle that store() returns is what erase() later takes. One mutex
 * covers the map and the cleared flag.
 */
#include "utils/polyglot_store.h"

#include <stdexcept>
#include <utility>

#include "router/harness/logging.h"
#include "utils/polyglot_error.h"
#include "utils/polyglot_utils.h"

namespace shcore::polyglot {

Store::Store(poly_thread thread, poly_handle value) {
  if (value == nullptr) return;
  poly_reference reference = nullptr;
  if (const poly_status status = poly_create_reference(thread, value, &reference);
      status != poly_ok) {
    throw Polyglot_error(thread, status);
  }
  m_thread = thread;
  m_reference = reference;
  m_isolate = poly_get_isolate(thread);
  m_isolate_alive = Isolate_liveness::of(m_isolate);
}

Store::Store(Store&& other) noexcept
    : m_thread(std::exchange(other.m_thread, nullptr)),
      m_reference(std::exchange(other.m_reference, nullptr)),
      m_isolate(std::exchange(other.m_isolate, nullptr)),
      m_isolate_alive(std::move(other.m_isolate_alive)) {}

Store& Store::operator=(Store&& other) noexcept {
  if (this != &other) {
    // The old reference goes first, or overwriting the members would lose it; errors are logged
    // because a throw from a noexcept function would terminate.
    reset(false);
    m_thread = std::exchange(other.m_thread, nullptr);
    m_reference = std::exchange(other.m_reference, nullptr);
    m_isolate = std::exchange(other.m_isolate, nullptr);
    m_isolate_alive = std::move(other.m_isolate_alive);
  }
  return *this;
}

Store::~Store() { reset(false); }

// Liveness is tested first, so that a torn-down isolate is not handed to the engine.
bool Store::is_releasable_here() const {
  // A torn-down isolate took the reference with it and freed the thread record; a thread
  // handle is usable only on its own OS thread while it is attached.
  return is_alive(m_isolate_alive) && poly_get_current_thread(m_isolate) == m_thread;
}

void Store::reset(bool throw_on_error) {
  if (m_reference == nullptr) return;
  if (is_releasable_here()) {
    if (const poly_status status = poly_delete_reference(m_thread, m_reference);
        status != poly_ok) {
      Polyglot_error error(m_thread, status);
      if (throw_on_error) throw error;
      log_binding_error("polyglot error deleting stored reference: %s",
                        error.format(false).c_str());
    }
  }
  // Reached also when no engine call was possible or its failure was just logged; the store ends
  // empty in both cases.
  abandon();
}

void Store::abandon() {
  m_thread = nullptr;
  m_reference = nullptr;
  m_isolate = nullptr;
  m_isolate_alive.reset();
}

Polyglot_storage::~Polyglot_storage() {
  clear();
  // Catches values stored after an earlier clear(), for which the call above returns at once.
  std::lock_guard lock(m_mutex);
  m_stores.clear();
}

poly_reference Polyglot_storage::store(poly_handle value) {
  std::lock_guard lock(m_mutex);
  Store kept(m_thread, value);
  // Read before the move below, which leaves `kept` empty.
  const poly_reference reference = kept.get();
  if (!m_stores.try_emplace(reference, std::move(kept)).second) {
    throw std::logic_error("Unable to save stored polyglot handle!");
  }
  return reference;
}

void Polyglot_storage::erase(poly_reference reference) {
  std::lock_guard lock(m_mutex);
  // The map was emptied by clear(), so without this test a late erase() would throw for an unknown
  // reference.
  if (m_cleared) return;
  const auto found = m_stores.find(reference);
  if (found == m_stores.end()) {
    throw std::logic_error("Attempt to delete an unknown reference in store!");
  }
  found->second.reset(false);
  m_stores.erase(found);
}

void Polyglot_storage::clear() {
  std::lock_guard lock(m_mutex);
  if (m_cleared) return;
  // With false a failed release is logged and the loop goes on to the remaining stores.
  for (auto& entry : m_stores) entry.second.reset(false);
  m_stores.clear();
  m_cleared = true;
}

}  // namespace shcore::polyglot
