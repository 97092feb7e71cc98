// Service runtimes without an engine for the component's own logic. A fake service is
// named by its first module file; "fail" as its second module file makes its start fail.
// Its teardown runs on a thread of its own and ends once every handle it gave out is
// dropped, as a pool's teardown does. A journal shared by the services of one factory
// records starts, heap sizes and destructions, and holds the clock of their idle times.

#ifndef ROUTER_SRC_SCRIPT_RUNNER_SRC_TESTS_FAKE_SERVICES_H_
#define ROUTER_SRC_SCRIPT_RUNNER_SRC_TESTS_FAKE_SERVICES_H_

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "script_runner_interface.h"
#include "script_runner_service_factory.h"

namespace script_runner::test {

class ServiceJournal {
 public:
  void add_start(const std::string& name);
  void add_destroyed(const std::string& name);
  void set_heap(const std::string& name, std::uint64_t megabytes);
  void add_teardown_started(const std::string& name);
  void add_teardown_finished(const std::string& name);

  [[nodiscard]] int starts(const std::string& name) const;
  [[nodiscard]] int destroyed(const std::string& name) const;
  [[nodiscard]] std::uint64_t heap(const std::string& name) const;
  // Waits until `count` teardowns of the service have started (or finished).
  void wait_teardowns_started(const std::string& name, int count) const;
  void wait_teardowns_finished(const std::string& name, int count) const;

  std::atomic<std::uint64_t> now_seconds{1'000'000};

 private:
  void wait_count(const std::map<std::string, int>& counts, const std::string& name,
                  int count) const;

  mutable std::mutex m_mutex;
  mutable std::condition_variable m_changed;
  std::map<std::string, int> m_teardowns_started;
  std::map<std::string, int> m_teardowns_finished;
  std::map<std::string, int> m_starts;
  std::map<std::string, int> m_destroyed;
  std::map<std::string, std::uint64_t> m_heaps;
};

// Handles of one service, counted so that its teardown can wait for them.
class HandleCount {
 public:
  void add();
  void drop();
  void wait_for_none();

 private:
  std::mutex m_mutex;
  std::condition_variable m_changed;
  int m_count = 0;
};

class FakeService : public IServiceHandlers {
 public:
  FakeService(const ServiceHandlerConfig& config, ServiceJournal* journal);
  ~FakeService() override;

  std::shared_ptr<IContextHandle> get_context(const std::string& debug_port) override;
  void release_debug_context() override { m_debug_context.reset(); }
  bool init() override;
  std::string error() override { return m_error; }
  void teardown() override;
  [[nodiscard]] std::uint64_t idle_time() const override;
  [[nodiscard]] std::uint64_t memory_units() const override;
  void set_max_heap_size(std::uint64_t megabytes) override;

  [[nodiscard]] const ServiceHandlerConfig& config() const { return m_config; }
  [[nodiscard]] bool teardown_finished() const { return m_teardown_finished; }
  std::shared_ptr<IContextHandle> take_debug_context() { return std::move(m_debug_context); }
  [[nodiscard]] std::string name() const;

 private:
  ServiceHandlerConfig m_config;
  ServiceJournal* m_journal;
  std::uint64_t m_last_access = 0;
  std::string m_error;
  std::shared_ptr<HandleCount> m_handles = std::make_shared<HandleCount>();
  std::shared_ptr<IContextHandle> m_debug_context;
  std::atomic<bool> m_teardown_finished{false};
  std::thread m_teardown_thread;
};

class FakeServiceFactory : public IServiceFactory {
 public:
  explicit FakeServiceFactory(ServiceJournal* journal) : m_journal(journal) {}

  std::shared_ptr<IServiceHandlers> create(const ServiceHandlerConfig& config) override;
  std::shared_ptr<IServiceHandlers> copy(const IServiceHandlers& service) override;
  bool teardown_finished(const IServiceHandlers& service) override;
  std::optional<PoolCounts> pool_counts(const IServiceHandlers& service) override;
  std::shared_ptr<IContextHandle> take_debug_context(IServiceHandlers& service) override;

 private:
  ServiceJournal* m_journal;
};

// The configuration of a fake service.
ServiceHandlerConfig fake_config(const std::string& name, std::uint64_t units = 10,
                                 bool fails = false);

}  // namespace script_runner::test

#endif  // ROUTER_SRC_SCRIPT_RUNNER_SRC_TESTS_FAKE_SERVICES_H_
