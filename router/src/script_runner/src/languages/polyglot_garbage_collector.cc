/*
 * Counts events from any thread and lets one worker thread run a collection when enough have come
 * in and enough time has passed. start() launches the worker and waits until it has attached or
 * failed; notify() then changes a count or the stop flag under one mutex and wakes it. The
 * worker's loop tests those fields, collects, resets the counts and sleeps again. State travels
 * the other way under a second mutex, which is how a failure on the worker reaches start() and
 * later notify() calls.
 */
#include "languages/polyglot_garbage_collector.h"

#include <stdexcept>
#include <utility>

#include "utils/polyglot_error.h"

namespace shcore::polyglot {

Garbage_collector::Garbage_collector()
    : Garbage_collector(poly_system_gc, [] { return std::chrono::system_clock::now(); }) {}

Garbage_collector::Garbage_collector(Collect collect, Clock clock)
    : m_collect(std::move(collect)), m_clock(std::move(clock)) {}

Garbage_collector::~Garbage_collector() {
  if (!m_worker) return;
  // Not through notify(): a failed worker would make it throw, and the worker has then
  // ended already.
  {
    std::lock_guard lock(m_mutex);
    m_stop = true;
  }
  m_wake.notify_one();
  m_worker->join();
}

void Garbage_collector::start(Config&& config, __vorel_isolate_t* isolate) {
  if (m_worker) throw std::logic_error("The garbage collector thread was started already.");
  // Stored before the thread exists, so the worker can read the configuration without a lock.
  m_config = std::move(config);
  m_worker = std::make_unique<std::thread>(&Garbage_collector::run, this, isolate);
  std::unique_lock lock(m_state_mutex);
  m_state_changed.wait(lock, [this] { return m_state != State::Not_started; });
  if (m_state == State::Failed) throw Polyglot_generic_error(m_state_message);
}

void Garbage_collector::notify(Event event) {
  {
    std::lock_guard lock(m_state_mutex);
    if (m_state == State::Failed) throw Polyglot_generic_error(m_state_message);
  }
  {
    std::lock_guard lock(m_mutex);
    switch (event) {
      case Event::First_kind:
        ++m_first_events;
        break;
      case Event::Second_kind:
        ++m_second_events;
        break;
      case Event::Stop:
        m_stop = true;
        break;
    }
  }
  m_wake.notify_one();
}

void Garbage_collector::stop() {
  notify(Event::Stop);
  if (!m_worker) return;
  m_worker->join();
  m_worker.reset();
}

void Garbage_collector::set_state(State state, const std::string& message) {
  {
    std::lock_guard lock(m_state_mutex);
    m_state = state;
    m_state_message = message;
  }
  m_state_changed.notify_all();
}

bool Garbage_collector::collection_due() const {
  const auto elapsed =
      std::chrono::duration_cast<std::chrono::microseconds>(m_clock() - m_last_collection);
  // Whole seconds, rounded down: with an interval of 5, 4,999,999 microseconds give 4 and are too
  // early, while 5,000,000 give 5 and pass.
  const std::int64_t elapsed_seconds = elapsed.count() / 1'000'000;
  const bool interval_passed = !m_config.interval || elapsed_seconds >= *m_config.interval;
  const bool first_due =
      m_config.first_event_threshold && m_first_events >= *m_config.first_event_threshold;
  const bool second_due =
      m_config.second_event_threshold && m_second_events >= *m_config.second_event_threshold;
  return interval_passed && (first_due || second_due);
}

void Garbage_collector::run(__vorel_isolate_t* isolate) {
  poly_thread thread = nullptr;
  if (poly_attach_thread(isolate, &thread) != 0) {
    set_state(State::Failed, "Error attaching garbage collector thread.");
    return;
  }
  {
    std::lock_guard lock(m_mutex);
    m_last_collection = m_clock();
  }
  set_state(State::Running, "");
  std::unique_lock lock(m_mutex);
  for (;;) {
    // The mutex is released only while waiting and stays held through the collection, so a
    // notify() made meanwhile blocks and its event counts towards the next round.
    m_wake.wait(lock, [this] { return m_stop || collection_due(); });
    // The stop request gets one last collection too.
    if (m_collect(thread) != poly_ok) {
      lock.unlock();
      set_state(State::Failed, "Error executing garbage collector");
      return;
    }
    // Both counts restart whichever one was due: with thresholds of 10 and 100, counts of 10 and
    // 40 both go to 0.
    m_first_events = 0;
    m_second_events = 0;
    m_last_collection = m_clock();
    if (m_stop) break;
  }
  lock.unlock();
  set_state(State::Stopped, "");
  if (poly_detach_thread(thread) != 0) {
    set_state(State::Failed, "Error detaching garbage collector thread.");
  }
}

}  // namespace shcore::polyglot
