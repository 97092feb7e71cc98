// Garbage_collector: a worker thread that asks the engine for a collection once enough
// events have been counted and a minimum time has passed since the last one.
//
// Its owner counts events with notify() from any thread. The worker looks at its time
// condition only when an event arrives: it has no timer of its own. The worker is attached
// to the isolate for its whole life, so its owner stops it (stop() or the destructor)
// before the isolate is torn down. A failure of the worker (attach, collection, detach) is
// kept and reported to the next notify().

#ifndef ROUTER_SRC_SCRIPT_RUNNER_SRC_LANGUAGES_POLYGLOT_GARBAGE_COLLECTOR_H_
#define ROUTER_SRC_SCRIPT_RUNNER_SRC_LANGUAGES_POLYGLOT_GARBAGE_COLLECTOR_H_

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "scriptrunner/poly_api.h"

namespace shcore::polyglot {

class Garbage_collector {
 public:
  // An empty setting imposes nothing: no minimum time, or an event kind that never makes a
  // collection due.
  struct Config {
    std::optional<std::int64_t> interval{};  // seconds between two collections at least
    std::optional<std::uint64_t> first_event_threshold{};
    std::optional<std::uint64_t> second_event_threshold{};
  };

  enum class Event { First_kind = 0, Second_kind = 1, Stop = 2 };

  enum class State { Not_started = 0, Running = 1, Stopped = 2, Failed = 3 };

  // What runs one collection on the worker's attached thread, and what tells the time.
  using Collect = std::function<poly_status(poly_thread thread)>;
  using Clock = std::function<std::chrono::system_clock::time_point()>;

  // Collects with poly_system_gc and reads the system clock.
  Garbage_collector();
  Garbage_collector(Collect collect, Clock clock);
  Garbage_collector(const Garbage_collector&) = delete;
  Garbage_collector& operator=(const Garbage_collector&) = delete;
  // Stops and joins a worker that is still there; a failed one is only joined.
  ~Garbage_collector();

  // Starts the worker on `isolate` and returns once it has attached. Throws
  // Polyglot_generic_error with the failure when it cannot attach, and std::logic_error
  // when called a second time.
  void start(Config&& config, __vorel_isolate_t* isolate);

  // Counts one event of a kind, or asks the worker to stop. Throws Polyglot_generic_error
  // with the failure once the worker has failed.
  void notify(Event event);

  // Asks the worker to stop and joins it; the worker collects once more, then detaches.
  // Throws as notify() does, leaving a failed worker to the destructor.
  void stop();

  void set_state(State state, const std::string& message);

 private:
  void run(__vorel_isolate_t* isolate);
  // REQUIRES: m_mutex held.
  [[nodiscard]] bool collection_due() const;

  Collect m_collect;
  Clock m_clock;

  // Guards the counts, the stop flag and the last collection time; m_wake goes with it.
  std::mutex m_mutex;
  // Guards the state and its message; m_state_changed goes with it. Never held together
  // with m_mutex.
  std::mutex m_state_mutex;
  std::condition_variable m_wake;
  std::condition_variable m_state_changed;
  std::unique_ptr<std::thread> m_worker;
  State m_state = State::Not_started;
  std::string m_state_message;
  Config m_config;
  bool m_stop = false;
  std::uint64_t m_first_events = 0;
  std::uint64_t m_second_events = 0;
  std::chrono::system_clock::time_point m_last_collection;
};

}  // namespace shcore::polyglot

#endif  // ROUTER_SRC_SCRIPT_RUNNER_SRC_LANGUAGES_POLYGLOT_GARBAGE_COLLECTOR_H_
