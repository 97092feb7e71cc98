/*
 * Keeps each context's state under its own mutex and reports deletions and terminations through a
 * raw pointer to a ContextRecord, which must outlive the contexts. The factory casts the IContext
 * it gets back to FakeContext, so its stop() and terminate() change that state and wake a thread
 * in wait_for_idle(). Where both locks are held, the context's is taken before the record's.
 */
#include "tests/fake_contexts.h"

namespace script_runner::test {

void ContextRecord::add_deleted(std::uint64_t id) {
  std::lock_guard lock(m_mutex);
  m_deleted.insert(id);
  m_changed.notify_all();
}

void ContextRecord::add_terminated(std::uint64_t id) {
  std::lock_guard lock(m_mutex);
  // No notification here: the one wait on m_changed, in wait_deleted(), looks only at m_deleted.
  m_terminated.insert(id);
}

bool ContextRecord::deleted(std::uint64_t id) const {
  std::lock_guard lock(m_mutex);
  return m_deleted.contains(id);
}

bool ContextRecord::terminated(std::uint64_t id) const {
  std::lock_guard lock(m_mutex);
  return m_terminated.contains(id);
}

bool ContextRecord::wait_deleted(std::uint64_t id, std::chrono::milliseconds limit) const {
  std::unique_lock lock(m_mutex);
  return m_changed.wait_for(lock, limit, [&] { return m_deleted.contains(id); });
}

FakeContext::FakeContext(std::uint64_t id, ContextRecord* record,
                         std::chrono::milliseconds grace)
    : m_id(id), m_record(record), m_grace(grace) {}

FakeContext::~FakeContext() { m_record->add_deleted(m_id); }

std::string FakeContext::execute(const std::string&, const std::string&, const std::string&,
                                 const std::vector<shcore::Value>&, int, ResultType,
                                 const GlobalCallbacks&) {
  throw std::logic_error("a fake context runs nothing");
}

bool FakeContext::wait_for_idle() {
  std::unique_lock lock(m_mutex);
  // A stop ends the wait as well as idleness does, so the state is read again below: Stopped gives
  // false at once, Busy gives false only after m_grace.
  m_changed.wait_for(lock, m_grace, [this] { return m_state != State::Busy; });
  return m_state == State::Idle;
}

bool FakeContext::is_idle() {
  std::lock_guard lock(m_mutex);
  return m_state == State::Idle;
}

void FakeContext::set_state(State state) {
  std::lock_guard lock(m_mutex);
  m_state = state;
  m_changed.notify_all();
}

FakeContext::State FakeContext::state() {
  std::lock_guard lock(m_mutex);
  return m_state;
}

void FakeContext::terminate(bool ends) {
  std::lock_guard lock(m_mutex);
  // An idle or stopped context is left as it is and not recorded, so terminated(id) tells that the
  // context was busy. With `ends` false it stays Busy and waiters go on waiting.
  if (m_state != State::Busy) return;
  m_record->add_terminated(m_id);
  if (ends) m_state = State::Idle;
  m_changed.notify_all();
}

std::unique_ptr<IContext> FakeContextFactory::create(std::uint64_t id) {
  if (m_settings->fail_create) throw std::runtime_error("Failed initializing JavaScriptContext");
  return std::make_unique<FakeContext>(id, &m_settings->record, m_settings->grace);
}

std::unique_ptr<IContext> FakeContextFactory::create_debug(const std::string&) {
  ++m_settings->debug_contexts;
  // Debug contexts share id 0 in the record, and fail_create has no effect on them.
  return std::make_unique<FakeContext>(0, &m_settings->record, m_settings->grace);
}

void FakeContextFactory::stop(IContext* context) {
  fake(context).set_state(FakeContext::State::Stopped);
}

void FakeContextFactory::terminate(IContext* context) {
  if (m_settings->fail_terminate) throw std::runtime_error("cannot interrupt");
  fake(context).terminate(m_settings->terminate_ends);
}

}  // namespace script_runner::test
