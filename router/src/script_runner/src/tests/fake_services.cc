/*
 * Imitates the life of a service with counters in place of contexts. get_context() hands out
 * handles that count themselves in a HandleCount; teardown() starts a thread that waits for that
 * count to reach zero, and the destructor joins the thread or, without a teardown, waits itself.
 * The journal keys its numbers by service name, which a copy shares with its original, so starts
 * and destructions add up over all copies. It is reached by raw pointer and must outlive the
 * services.
 */
#include "tests/fake_services.h"

namespace script_runner::test {

namespace {

class FakeHandle : public IContextHandle {
 public:
  explicit FakeHandle(std::shared_ptr<HandleCount> count) : m_count(std::move(count)) {
    m_count->add();
  }
  // m_count is released after this body, so the HandleCount lives through drop() even if the
  // waiting service is destroyed meanwhile.
  ~FakeHandle() override { m_count->drop(); }
  IContext* get() override { return nullptr; }

 private:
  std::shared_ptr<HandleCount> m_count;
};

// Reads with find() because operator[] would insert and needs a non-const map; an unknown name
// gives 0. Callers hold m_mutex.
template <typename Map>
auto value_or_zero(const Map& map, const std::string& key) {
  const auto found = map.find(key);
  return found == map.end() ? typename Map::mapped_type{} : found->second;
}

}  // namespace

void ServiceJournal::add_start(const std::string& name) {
  std::lock_guard lock(m_mutex);
  ++m_starts[name];
}

void ServiceJournal::add_destroyed(const std::string& name) {
  std::lock_guard lock(m_mutex);
  ++m_destroyed[name];
}

void ServiceJournal::set_heap(const std::string& name, std::uint64_t megabytes) {
  std::lock_guard lock(m_mutex);
  m_heaps[name] = megabytes;
}

void ServiceJournal::add_teardown_started(const std::string& name) {
  std::lock_guard lock(m_mutex);
  ++m_teardowns_started[name];
  m_changed.notify_all();
}

void ServiceJournal::add_teardown_finished(const std::string& name) {
  std::lock_guard lock(m_mutex);
  ++m_teardowns_finished[name];
  m_changed.notify_all();
}

// `counts` is one of the journal's own maps: the reference is passed without the lock and read
// only in the predicate, with m_mutex held. The wait has no limit, so a count that is never
// reached blocks the test.
void ServiceJournal::wait_count(const std::map<std::string, int>& counts,
                                const std::string& name, int count) const {
  std::unique_lock lock(m_mutex);
  m_changed.wait(lock, [&] { return value_or_zero(counts, name) >= count; });
}

void ServiceJournal::wait_teardowns_started(const std::string& name, int count) const {
  wait_count(m_teardowns_started, name, count);
}

void ServiceJournal::wait_teardowns_finished(const std::string& name, int count) const {
  wait_count(m_teardowns_finished, name, count);
}

int ServiceJournal::starts(const std::string& name) const {
  std::lock_guard lock(m_mutex);
  return value_or_zero(m_starts, name);
}

int ServiceJournal::destroyed(const std::string& name) const {
  std::lock_guard lock(m_mutex);
  return value_or_zero(m_destroyed, name);
}

std::uint64_t ServiceJournal::heap(const std::string& name) const {
  std::lock_guard lock(m_mutex);
  return value_or_zero(m_heaps, name);
}

void HandleCount::add() {
  std::lock_guard lock(m_mutex);
  ++m_count;
}

void HandleCount::drop() {
  std::lock_guard lock(m_mutex);
  --m_count;
  m_changed.notify_all();
}

void HandleCount::wait_for_none() {
  std::unique_lock lock(m_mutex);
  m_changed.wait(lock, [this] { return m_count == 0; });
}

FakeService::FakeService(const ServiceHandlerConfig& config, ServiceJournal* journal)
    : m_config(config), m_journal(journal) {}

FakeService::~FakeService() {
  if (m_teardown_thread.joinable()) {
    m_teardown_thread.join();
  } else {
    // The service's own debug handle is counted too; unless it is dropped first, the count cannot
    // reach zero and the wait never ends.
    m_debug_context.reset();
    m_handles->wait_for_none();
  }
  m_journal->add_destroyed(name());
}

std::string FakeService::name() const {
  return m_config.module_files.empty() ? std::string() : m_config.module_files.front();
}

std::shared_ptr<IContextHandle> FakeService::get_context(const std::string& debug_port) {
  // Idle time is measured from here on the journal's clock: asked at 1'000'000 and read at
  // 1'000'060, it is 60. A service not asked yet has last access 0 and so counts as idle for the
  // whole clock value.
  m_last_access = m_journal->now_seconds;
  if (debug_port.empty()) return std::make_shared<FakeHandle>(m_handles);
  if (!m_debug_context) m_debug_context = std::make_shared<FakeHandle>(m_handles);
  return m_debug_context;
}

bool FakeService::init() {
  // Counted before the outcome is known, so failed attempts show in starts() too.
  m_journal->add_start(name());
  const bool fails = m_config.module_files.size() > 1 && m_config.module_files[1] == "fail";
  m_error = fails ? "cannot start " + name() : "";
  return !fails;
}

void FakeService::teardown() {
  m_journal->add_teardown_started(name());
  m_debug_context.reset();
  // May run once per service, since assigning to a std::thread that is still joinable ends the
  // program. The thread uses `this`, which the join in the destructor keeps valid.
  m_teardown_thread = std::thread([this] {
    m_handles->wait_for_none();
    // Set before the journal is told, so a test woken by wait_teardowns_finished() already finds
    // teardown_finished() true.
    m_teardown_finished = true;
    m_journal->add_teardown_finished(name());
  });
}

std::uint64_t FakeService::idle_time() const { return m_journal->now_seconds - m_last_access; }

std::uint64_t FakeService::memory_units() const {
  return m_config.memory_units.value_or(k_default_memory_units);
}

void FakeService::set_max_heap_size(std::uint64_t megabytes) {
  m_config.max_heap_size = megabytes;
  m_journal->set_heap(name(), megabytes);
}

std::shared_ptr<IServiceHandlers> FakeServiceFactory::create(const ServiceHandlerConfig& config) {
  return std::make_shared<FakeService>(config, m_journal);
}

std::shared_ptr<IServiceHandlers> FakeServiceFactory::copy(const IServiceHandlers& service) {
  // Only the configuration carries over, including a heap size set later; the copy starts with
  // last access 0 and a HandleCount of its own.
  return create(dynamic_cast<const FakeService&>(service).config());
}

bool FakeServiceFactory::teardown_finished(const IServiceHandlers& service) {
  return dynamic_cast<const FakeService&>(service).teardown_finished();
}

std::optional<PoolCounts> FakeServiceFactory::pool_counts(const IServiceHandlers& /*service*/) {
  return std::nullopt;
}

std::shared_ptr<IContextHandle> FakeServiceFactory::take_debug_context(
    IServiceHandlers& service) {
  return dynamic_cast<FakeService&>(service).take_debug_context();
}

ServiceHandlerConfig fake_config(const std::string& name, std::uint64_t units, bool fails) {
  ServiceHandlerConfig config;
  config.module_files = {name};
  if (fails) config.module_files.emplace_back("fail");
  config.memory_units = units;
  return config;
}

}  // namespace script_runner::test
