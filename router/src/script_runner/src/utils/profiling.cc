/*
 * Times stages as trace points and sums the ended outermost ones. Global_profiler adds a lock and
 * a separate timer for each thread and stage name, and its report totals them by name. Nesting is
 * therefore seen only within one name: a stage "a" run inside "Total" counts its time in both.
 */
#include "utils/profiling.h"

#include <cmath>
#include <cstring>
#include <iostream>
#include <limits>
#include <locale>
#include <sstream>

#include "utils/utils_string.h"

namespace shcore::utils {

namespace {

constexpr std::size_t k_reserved_stages = 32;
constexpr const char* k_rule = "===================";
constexpr const char* k_thread_rule = "-------------------";

double total_milliseconds(const Profile_timer& timer) {
  return static_cast<double>(timer.total_time().count()) / 1e6;
}

}  // namespace

Profile_timer::Profile_timer() {
  // Up to 32 stages can then be recorded without reallocating in the middle of a measurement.
  m_trace_points.reserve(k_reserved_stages);
  m_open_stages.reserve(k_reserved_stages);
}

void Profile_timer::stage_begin(const char* name) {
  Trace_point& point = m_trace_points.emplace_back();
  // At most 32 bytes go into a zeroed array of 33, so the terminator survives; a 40-byte name
  // loses its last 8.
  std::memcpy(point.name, name, ::strnlen(name, k_max_name_length));
  // Taken before the push below, so an outermost stage gets level 0.
  point.level = depth();
  // An index stays valid when the vector grows, where a pointer would not.
  m_open_stages.push_back(m_trace_points.size() - 1);
  // Read last, so that the bookkeeping above is not part of the stage.
  point.start = Clock::now();
}

std::chrono::nanoseconds Profile_timer::total_time() const {
  std::chrono::nanoseconds total{0};
  // An outer stage of 10 ms holding an inner one of 4 ms adds 10, not 14.
  for (const Trace_point& point : m_trace_points) {
    // A stage that is still open has no duration yet.
    if (point.level == 0 && point.end != Clock::time_point{}) total += point.end - point.start;
  }
  return total;
}

std::string format_profile_time(double milliseconds) {
  // Converting a negative, huge or NaN double to an integer is undefined.
  unsigned long long t = 0;
  // As a double the limit rounds up to 2^64, so >= catches what does not fit. NaN fails both
  // comparisons and leaves 0.
  if (milliseconds >= static_cast<double>(std::numeric_limits<unsigned long long>::max())) {
    t = std::numeric_limits<unsigned long long>::max();
  } else if (milliseconds > 0.0) {
    t = static_cast<unsigned long long>(milliseconds);
  }
  // 3723004.9 is cut to 3723004 and gives "01:02:03.004s".
  return str_format("%02llu:%02llu:%02llu.%03llus", t / 3600000, (t % 3600000) / 60000,
                    (t % 60000) / 1000, t % 1000);
}

void Global_profiler::stage_begin(const std::string& name) {
  const std::lock_guard lock(m_mutex);
  // Creates the thread's map and the timer on first use.
  m_threads[std::this_thread::get_id()][name].stage_begin(name.c_str());
}

void Global_profiler::stage_end(const std::string& name) {
  const std::lock_guard lock(m_mutex);
  // at() throws for an unknown stage, where operator[] would add an empty timer to the report.
  m_threads.at(std::this_thread::get_id()).at(name).stage_end();
}

void Global_profiler::reset() {
  const std::lock_guard lock(m_mutex);
  m_threads.clear();
}

std::string Global_profiler::stats_report() const {
  std::ostringstream out;
  // Keeps the global locale from putting digit separators into the counts.
  out.imbue(std::locale::classic());
  std::map<std::string, double> global_milliseconds;
  std::map<std::string, double> global_hits;

  // Held to the end, so the per-thread lines and the totals describe the same moment.
  const std::lock_guard lock(m_mutex);
  out << "THREAD PROFILE DATA\n" << k_rule << '\n';
  for (const auto& [thread, timers] : m_threads) {
    out << "THREAD " << thread << '\n' << k_thread_rule << '\n';
    for (const auto& [name, timer] : timers) {
      // Counts stages still open as well, though they add no time.
      const std::size_t hits = timer.trace_points().size();
      const double milliseconds = total_milliseconds(timer);
      out << name << " Hits : " << hits << " Total Time: " << format_profile_time(milliseconds)
          << '\n';
      global_milliseconds[name] += milliseconds;
      global_hits[name] += static_cast<double>(hits);
    }
  }
  out << "GLOBAL PROFILE DATA\n" << k_rule << '\n';
  for (const auto& [name, milliseconds] : global_milliseconds) {
    out << name << " Hits: " << global_hits[name]
        << " Total Time: " << format_profile_time(milliseconds) << '\n';
  }
  out << k_rule << '\n';
  return std::move(out).str();
}

void Global_profiler::print_stats() const { std::cout << stats_report() << std::flush; }

}  // namespace shcore::utils

namespace shcore::profiling {

std::unique_ptr<utils::Global_profiler> g_active_profiler;

void activate(bool start_total) {
  g_active_profiler = std::make_unique<utils::Global_profiler>();
  if (start_total) g_active_profiler->stage_begin("Total");
}

void deactivate(bool end_total) {
  if (!g_active_profiler) return;
  // Ended before printing so that its time is in the report. It must have been begun on this same
  // thread, or stage_end throws and the profiler stays active.
  if (end_total) g_active_profiler->stage_end("Total");
  g_active_profiler->print_stats();
  g_active_profiler.reset();
}

}  // namespace shcore::profiling
