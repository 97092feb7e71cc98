// Wall-clock timing of named, possibly nested stages.
//
// A Profile_timer records one sequence of stages and is not synchronised. Global_profiler
// keeps one timer per thread and stage name behind a mutex, so threads may time stages
// concurrently, and prints a report to standard output. shcore::profiling switches one
// process-wide profiler on and off; activate and deactivate must run while no stage is
// being timed.

#ifndef ROUTER_SRC_SCRIPT_RUNNER_SRC_UTILS_PROFILING_H_
#define ROUTER_SRC_SCRIPT_RUNNER_SRC_UTILS_PROFILING_H_

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace shcore::utils {

class Profile_timer {
 public:
  using Clock = std::chrono::steady_clock;

  // Stage names are kept to their first bytes.
  static constexpr std::size_t k_max_name_length = 32;

  struct Trace_point {
    Trace_point() = default;
    Trace_point(const Trace_point&) = default;
    Trace_point& operator=(const Trace_point&) = default;
    virtual ~Trace_point() = default;

    Clock::time_point start{};
    // The clock's zero until the stage ends.
    Clock::time_point end{};
    char name[k_max_name_length + 1] = {};
    // The number of stages that were open when this one began.
    std::int32_t level = 0;
  };

  Profile_timer();

  // Opens a stage inside the open ones. REQUIRES: `name` is not null.
  void stage_begin(const char* name);

  // Ends the innermost open stage. Throws std::logic_error when no stage is open.
  void stage_end() {
    if (m_open_stages.empty()) throw std::logic_error("Profile_timer: no open stage to end");
    const std::size_t index = m_open_stages.back();
    m_open_stages.pop_back();
    m_trace_points[index].end = Clock::now();
  }

  // The time spent in the outermost stages that have ended; nested stages lie within
  // them and are not counted again.
  [[nodiscard]] std::chrono::nanoseconds total_time() const;
  [[nodiscard]] double total_seconds() const {
    return static_cast<double>(total_time().count()) / 1e9;
  }

  // Every stage begun, in the order they began.
  [[nodiscard]] const std::vector<Trace_point>& trace_points() const { return m_trace_points; }
  [[nodiscard]] std::int32_t depth() const {
    return static_cast<std::int32_t>(m_open_stages.size());
  }

 private:
  std::vector<Trace_point> m_trace_points;
  // Indexes into m_trace_points, innermost last.
  std::vector<std::size_t> m_open_stages;
};

// "HH:MM:SS.mmms" of the whole milliseconds; hours grow past two digits when needed.
[[nodiscard]] std::string format_profile_time(double milliseconds);

class Global_profiler {
 public:
  // Times the stage on the calling thread's timer for `name`.
  void stage_begin(const std::string& name);
  // Throws std::out_of_range when the calling thread never began a stage `name`, and
  // std::logic_error when none of its stages `name` is open.
  void stage_end(const std::string& name);
  void reset();

  // The report of every thread's stages, then of each stage over all threads.
  [[nodiscard]] std::string stats_report() const;
  // Writes stats_report() to standard output.
  void print_stats() const;

 private:
  mutable std::mutex m_mutex;
  std::map<std::thread::id, std::map<std::string, Profile_timer>> m_threads;  // m_mutex
};

}  // namespace shcore::utils

namespace shcore::profiling {

// The active profiler, if any. Not synchronised: see activate and deactivate.
extern std::unique_ptr<utils::Global_profiler> g_active_profiler;

// Replaces the active profiler by a new one, dropping what the old one recorded; with
// `start_total`, begins the stage "Total" on the calling thread.
void activate(bool start_total);

// With `end_total`, ends the stage "Total" of the calling thread; then prints the active
// profiler's report and drops it. Does nothing when no profiler is active.
void deactivate(bool end_total);

}  // namespace shcore::profiling

#endif  // ROUTER_SRC_SCRIPT_RUNNER_SRC_UTILS_PROFILING_H_
