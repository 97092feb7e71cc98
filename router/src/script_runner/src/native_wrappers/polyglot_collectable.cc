/*
 * Tracks each holder by raw pointer in one of two lists: the live set, then the released list,
 * from which it is deleted. Since a pointer leaves one list as it enters the other, each holder is
 * deleted once. The cleaning calls take their share of the released list under the mutex and
 * delete it after unlocking.
 */
#include "native_wrappers/polyglot_collectable.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "languages/polyglot_common_context.h"
#include "languages/polyglot_language.h"

namespace shcore::polyglot {

namespace {

void delete_holders(const std::vector<ICollectable*>& holders) {
  for (ICollectable* target : holders) delete target;
}

}  // namespace

ICollectable::ICollectable(Collectable_type type, std::weak_ptr<Polyglot_language> language)
    : m_type(type), m_language(std::move(language)) {
  // The registry is kept as a plain pointer so that a holder can still be released after its
  // language is gone.
  const auto locked = m_language.lock();
  if (!locked) {
    throw std::logic_error("Unable to create a collectable if the language is not available!");
  }
  m_registry = &locked->common_context()->registry();
}

std::shared_ptr<Polyglot_language> ICollectable::language() const { return m_language.lock(); }

Collectable_registry* ICollectable::registry() const { return m_registry; }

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
  {
    std::lock_guard lock(m_mutex);
    // A second release of the same pointer finds nothing to erase and stops here; otherwise the
    // holder would be listed, and deleted, twice.
    if (m_live.erase(target) == 0) return;
    m_released.push_back(target);
  }
  m_released_more.notify_all();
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

void Collectable_registry::clean(const std::weak_ptr<Polyglot_language>& language) {
  std::vector<ICollectable*> released;
  {
    std::lock_guard lock(m_mutex);
    // Holders of other languages move to the front, in order. Cleaning language A from [a1, b1,
    // a2] gives [b1, a1, a2] with others at a1, so a1 and a2 are deleted and [b1] stays.
    const auto others = std::stable_partition(
        m_released.begin(), m_released.end(),
        [&](const ICollectable* target) { return !target->belongs_to(language); });
    released.assign(others, m_released.end());
    m_released.erase(others, m_released.end());
  }
  delete_holders(released);
}

std::size_t Collectable_registry::live_count() const {
  std::lock_guard lock(m_mutex);
  return m_live.size();
}

bool Collectable_registry::is_live(ICollectable* target) const {
  std::lock_guard lock(m_mutex);
  return m_live.count(target) != 0;
}

std::vector<ICollectable*> Collectable_registry::released() const {
  std::lock_guard lock(m_mutex);
  return m_released;
}

bool Collectable_registry::wait_for_released(std::size_t count,
                                             std::chrono::milliseconds limit) const {
  std::unique_lock lock(m_mutex);
  // The predicate is tested before waiting, so a count of 0 returns true at once.
  return m_released_more.wait_for(lock, limit, [&] { return m_released.size() >= count; });
}

void Collectable_registry::clean_unsafe() { delete_holders(std::exchange(m_released, {})); }

}  // namespace shcore::polyglot
