/*
 * Copies the entry records by hand and implements the process-wide component, whose one
 * reader-writer lock covers both the configuration and the statistics pointer. Setters replace
 * either under the exclusive lock. Each statistics getter tests the pointer and calls through it
 * under the shared lock, so the source cannot be swapped out in mid-call.
 */
#include "router/src/resolver_memo/src/resolver_memo_component.h"

#include <utility>

namespace resolver_memo {

// Written out because std::atomic cannot be copied. Each counter is loaded on its own and the
// other fields are read plainly, so the caller must keep writers away from them during the copy.
Entry::Entry(const Entry& other)
    : name(other.name),
      addresses(other.addresses),
      ttl(other.ttl),
      created(other.created),
      hits(other.hits.load()),
      single_flight(other.single_flight.load()) {}

Entry& Entry::operator=(const Entry& other) {
  if (this == &other) return *this;
  name = other.name;
  addresses = other.addresses;
  ttl = other.ttl;
  created = other.created;
  hits = other.hits.load();
  single_flight = other.single_flight.load();
  return *this;
}

TemporaryEntry::TemporaryEntry(std::string entry_name) : Entry(std::move(entry_name)) {
  created = now();
  started = now();
}

}  // namespace resolver_memo

ResolverMemoStatisticsComponent::~ResolverMemoStatisticsComponent() = default;

ResolverMemoComponent& ResolverMemoComponent::get_instance() {
  static ResolverMemoComponent instance;
  return instance;
}

ResolverMemoComponent::ResolverMemoComponent() = default;
ResolverMemoComponent::~ResolverMemoComponent() = default;

ResolverMemoConfig ResolverMemoComponent::get_configuration() const {
  std::shared_lock lock(config_mutex);
  return config;
}

void ResolverMemoComponent::set_configuration(const ResolverMemoConfig& new_config) {
  std::unique_lock lock(config_mutex);
  config = new_config;
}

void ResolverMemoComponent::set_statistics(
    const std::shared_ptr<ResolverMemoStatisticsComponent>& new_statistics) {
  std::shared_ptr<ResolverMemoStatisticsComponent> previous;
  {
    std::unique_lock lock(config_mutex);
    previous = std::exchange(statistics, new_statistics);
  }
  // The previous source may be the last owner of a cache: release it outside the lock.
}

// The source must not call a setter of this component from here: the setter would wait for the
// shared lock that this same thread holds.
std::vector<resolver_memo::Entry> ResolverMemoComponent::get_entries() {
  std::shared_lock lock(config_mutex);
  return statistics ? statistics->get_entries() : std::vector<resolver_memo::Entry>{};
}

// Hands out the live records, which cannot be copied, so a reader must lock an entry's mutex
// before looking at its state.
std::vector<std::shared_ptr<resolver_memo::TemporaryEntry>>
ResolverMemoComponent::get_temporary_entries() {
  std::shared_lock lock(config_mutex);
  return statistics ? statistics->get_temporary_entries()
                    : std::vector<std::shared_ptr<resolver_memo::TemporaryEntry>>{};
}

// One name serves both the component's method and the source's, so the two must stay spelled
// alike.
#define RESOLVER_MEMO_FORWARD(getter)             \
  uint64_t ResolverMemoComponent::getter() {      \
    std::shared_lock lock(config_mutex);          \
    return statistics ? statistics->getter() : 0; \
  }

RESOLVER_MEMO_FORWARD(get_cache_hits)
RESOLVER_MEMO_FORWARD(get_cache_size)
RESOLVER_MEMO_FORWARD(get_cache_inserts)
RESOLVER_MEMO_FORWARD(get_cache_drops)
RESOLVER_MEMO_FORWARD(get_cache_used)
RESOLVER_MEMO_FORWARD(get_cache_expired)
RESOLVER_MEMO_FORWARD(get_temporary_size)

#undef RESOLVER_MEMO_FORWARD
