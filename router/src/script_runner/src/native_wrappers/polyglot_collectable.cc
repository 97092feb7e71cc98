#include "native_wrappers/polyglot_collectable.h"

#include <utility>

namespace shcore::polyglot {

namespace {

void delete_holders(const std::vector<ICollectable*>& holders) {
  for (ICollectable* target : holders) delete target;
}

}  // namespace

Collectable_registry::~Collectable_registry() {
  delete_holders({m_live.begin(), m_live.end()});
  m_live.clear();
  clean_unsafe();
}

void Collectable_registry::add(ICollectable* target) {
  std::lock_guard lock(m_mutex);
  m_live.insert(target);
}

void Collectable_registry::remove(ICollectable* target) {
  std::lock_guard lock(m_mutex);
  if (m_live.erase(target) > 0) m_released.push_back(target);
}

void Collectable_registry::clean() {
  // The holders are deleted outside the lock: their native data may hold script values
  // whose release reaches the engine, which must not wait on this mutex.
  std::vector<ICollectable*> released;
  {
    std::lock_guard lock(m_mutex);
    released.swap(m_released);
  }
  delete_holders(released);
}

void Collectable_registry::clean_unsafe() { delete_holders(std::exchange(m_released, {})); }

}  // namespace shcore::polyglot
