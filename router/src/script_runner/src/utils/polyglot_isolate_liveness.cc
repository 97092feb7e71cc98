/*
 * Keeps a process-wide, mutex-guarded table from isolate to its alive flag. The table and the
 * flag's users share ownership, so a flag can still be read after its entry is gone.
 */
#include "utils/polyglot_isolate_liveness.h"

#include <mutex>
#include <unordered_map>

namespace shcore::polyglot {

namespace {

struct Published_flags {
  std::mutex mutex;
  std::unordered_map<poly_isolate, std::shared_ptr<std::atomic<bool>>> flags;
};

Published_flags& published() {
  static Published_flags instance;
  return instance;
}

}  // namespace

Isolate_liveness::Flag Isolate_liveness::of(poly_isolate isolate) {
  if (isolate == nullptr) return nullptr;
  Published_flags& all = published();
  std::lock_guard lock(all.mutex);
  const auto found = all.flags.find(isolate);
  return found == all.flags.end() ? nullptr : found->second;
}

Isolate_liveness::Isolate_liveness(poly_isolate isolate)
    : m_isolate(isolate), m_alive(std::make_shared<std::atomic<bool>>(true)) {
  Published_flags& all = published();
  std::lock_guard lock(all.mutex);
  all.flags[m_isolate] = m_alive;
}

Isolate_liveness::~Isolate_liveness() {
  // Pairs with the acquire load in is_alive().
  m_alive->store(false, std::memory_order_release);
  Published_flags& all = published();
  std::lock_guard lock(all.mutex);
  const auto found = all.flags.find(m_isolate);
  // If a newer object has published its own flag under the same isolate pointer, that entry must
  // stay, hence the comparison of flags.
  if (found != all.flags.end() && found->second == m_alive) all.flags.erase(found);
}

}  // namespace shcore::polyglot
