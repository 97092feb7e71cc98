// Garbage_collector: a background thread that asks the engine for a collection once enough
// events were counted and a minimum time has passed since the last one. Only its
// configuration is declared so far.

#ifndef ROUTER_SRC_SCRIPT_RUNNER_SRC_LANGUAGES_POLYGLOT_GARBAGE_COLLECTOR_H_
#define ROUTER_SRC_SCRIPT_RUNNER_SRC_LANGUAGES_POLYGLOT_GARBAGE_COLLECTOR_H_

#include <cstdint>
#include <optional>

namespace shcore::polyglot {

class Garbage_collector {
 public:
  // An empty setting imposes nothing: no minimum time, or an event kind that never makes a
  // collection due.
  struct Config {
    std::optional<int64_t> interval;  // seconds between two collections at least
    std::optional<uint64_t> first_event_threshold;
    std::optional<uint64_t> second_event_threshold;
  };
};

}  // namespace shcore::polyglot

#endif  // ROUTER_SRC_SCRIPT_RUNNER_SRC_LANGUAGES_POLYGLOT_GARBAGE_COLLECTOR_H_
