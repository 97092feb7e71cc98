/*
 * Checks stage timing at three levels: a single timer with nested stages, a profiler that keeps
 * timers by name and thread, and the process-wide active profiler that prints its report when
 * deactivated. Clock readings vary from run to run, so recorded times are checked by order and by
 * sums, and reports are compared after their times have been masked. A stage must be begun before
 * it is ended, and with the profiler that means under the same name and on the same thread.
 * Reports are read after the worker threads have been joined.
 */
#include "utils/profiling.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace shcore::utils {
namespace {

// The report with every time replaced by "<t>", since the clock cannot be steered.
std::string without_times(const std::string& report) {
  // The hours take two digits or more, since long times print as 100:00:00.000s. The other fields
  // have a fixed width, so a change in the time format leaves the text unmasked and the comparison
  // fails.
  static const std::regex time(R"(\d{2,}:\d{2}:\d{2}\.\d{3}s)");
  return std::regex_replace(report, time, "<t>");
}

// Writes the id through a stream because the standard gives thread ids no other direct text form.
std::string thread_header(std::thread::id id) {
  std::ostringstream out;
  out << "THREAD " << id << "\n-------------------\n";
  return out.str();
}

TEST(shcore_profiler, NestedStages) {
  Profile_timer timer;
  // Nesting two stages under the same name shows that an end closes the innermost open stage, not
  // one looked up by name.
  timer.stage_begin("a");
  timer.stage_begin("a");
  EXPECT_EQ(timer.depth(), 2);
  timer.stage_end();
  timer.stage_end();
  timer.stage_begin("b");
  timer.stage_end();
  EXPECT_EQ(timer.depth(), 0);

  // Points are listed in the order the stages began: outer a, inner a, then b, although the inner
  // stage ended first.
  const auto& points = timer.trace_points();
  ASSERT_EQ(points.size(), 3U);
  const auto& outer = points[0];
  const auto& inner = points[1];
  const auto& next = points[2];
  EXPECT_STREQ(outer.name, "a");
  EXPECT_STREQ(next.name, "b");
  EXPECT_EQ(outer.level, 0);
  EXPECT_EQ(inner.level, 1);
  EXPECT_EQ(next.level, 0);
  EXPECT_LE(outer.start, inner.start);
  EXPECT_LE(inner.start, inner.end);
  EXPECT_LE(inner.end, outer.end);
  EXPECT_LE(outer.end, next.start);
  // Only the outermost stages count.
  EXPECT_EQ(timer.total_time(), (outer.end - outer.start) + (next.end - next.start));
  // The total counts nanoseconds, hence the division by 1e9 to get seconds.
  EXPECT_DOUBLE_EQ(timer.total_seconds(), static_cast<double>(timer.total_time().count()) / 1e9);
}

TEST(shcore_profiler, OpenStagesAndMisuse) {
  Profile_timer timer;
  EXPECT_THROW(timer.stage_end(), std::logic_error);
  timer.stage_begin("open");
  // A default time point marks a stage that has begun but not ended.
  EXPECT_EQ(timer.trace_points()[0].end, Profile_timer::Clock::time_point{});
  // A stage still open has no duration yet.
  EXPECT_EQ(timer.total_time().count(), 0);

  Global_profiler profiler;
  // Two kinds of misuse are told apart: a name this thread has not begun gives out_of_range, while
  // a known name with no open stage gives logic_error.
  EXPECT_THROW(profiler.stage_end("a"), std::out_of_range);
  profiler.stage_begin("a");
  EXPECT_THROW(profiler.stage_end("b"), std::out_of_range);
  profiler.stage_end("a");
  EXPECT_THROW(profiler.stage_end("a"), std::logic_error);
  // Another thread has no timers of its own.
  std::jthread([&profiler] { EXPECT_THROW(profiler.stage_end("a"), std::out_of_range); }).join();
}

TEST(shcore_profiler, NameLengthLimit) {
  // The timer keeps 32 of the 40 characters; the longer name is there to show the cut.
  const std::string name(40, 'n');
  const std::string kept(32, 'n');
  Profile_timer timer;
  timer.stage_begin(name.c_str());
  EXPECT_EQ(timer.trace_points()[0].name, kept);

  // The global profiler still finds the timer under the whole name.
  Global_profiler profiler;
  profiler.stage_begin(name);
  // The shortened name was not begun, so it must not lead to the timer stored under the
  // 40-character one.
  EXPECT_THROW(profiler.stage_end(kept), std::out_of_range);
  profiler.stage_end(name);
  EXPECT_NE(profiler.stats_report().find(name + " Hits : 1"), std::string::npos);
}

TEST(shcore_profiler, TimeFormat) {
  // Fractions of a millisecond are cut, not rounded: 61234.9 is 1 minute, 1 second and 234 ms.
  // Negative and NaN input gives zero, and the hours run past 99 instead of wrapping.
  const std::pair<double, const char*> cases[] = {
      {0.0, "00:00:00.000s"},
      {0.9, "00:00:00.000s"},
      {999.999, "00:00:00.999s"},
      {61234.9, "00:01:01.234s"},
      {3599999.0, "00:59:59.999s"},
      {3600000.0, "01:00:00.000s"},
      {360000000.0, "100:00:00.000s"},
      {-5.0, "00:00:00.000s"},
      {std::numeric_limits<double>::quiet_NaN(), "00:00:00.000s"},
  };
  for (const auto& [milliseconds, expected] : cases) {
    SCOPED_TRACE(milliseconds);
    EXPECT_EQ(format_profile_time(milliseconds), expected);
  }
}

TEST(shcore_profiler, ReportFormat) {
  constexpr const char* k_empty_report =
      "THREAD PROFILE DATA\n===================\n"
      "GLOBAL PROFILE DATA\n===================\n===================\n";
  Global_profiler profiler;
  EXPECT_EQ(profiler.stats_report(), k_empty_report);

  // Stage b begins first, but the report lists names alphabetically, so a comes before b. The
  // nested a adds a hit of its own, which gives 2 on this thread and 3 in the global part.
  profiler.stage_begin("b");
  profiler.stage_begin("a");
  profiler.stage_begin("a");
  profiler.stage_end("a");
  profiler.stage_end("a");
  profiler.stage_end("b");
  std::thread::id other;
  std::jthread([&] {
    other = std::this_thread::get_id();
    profiler.stage_begin("a");
    profiler.stage_end("a");
  }).join();

  const std::thread::id self = std::this_thread::get_id();
  const std::string self_part =
      thread_header(self) + "a Hits : 2 Total Time: <t>\n" + "b Hits : 1 Total Time: <t>\n";
  const std::string other_part = thread_header(other) + "a Hits : 1 Total Time: <t>\n";
  // Thread parts are ordered by thread id, and which id is smaller is not known beforehand, so the
  // expected text is put together in either order.
  EXPECT_EQ(without_times(profiler.stats_report()),
            "THREAD PROFILE DATA\n===================\n" +
                (self < other ? self_part + other_part : other_part + self_part) +
                "GLOBAL PROFILE DATA\n===================\n"
                "a Hits: 3 Total Time: <t>\n"
                "b Hits: 1 Total Time: <t>\n"
                "===================\n");

  profiler.reset();
  EXPECT_EQ(profiler.stats_report(), k_empty_report);
}

TEST(shcore_profiler, ThreadsTimeConcurrently) {
  constexpr int k_threads = 4;
  constexpr int k_stages = 500;
  Global_profiler profiler;
  {
    // The inner block ends the life of the jthreads, whose destructors join them, so the report
    // below sees all 2000 stages finished.
    std::vector<std::jthread> threads;
    for (int t = 0; t < k_threads; ++t) {
      threads.emplace_back([&profiler] {
        for (int i = 0; i < k_stages; ++i) {
          profiler.stage_begin("s");
          profiler.stage_end("s");
        }
      });
    }
  }
  const std::string report = without_times(profiler.stats_report());
  std::size_t per_thread = 0;
  // Per-thread lines have a blank before the colon and the global line has none, so this search
  // counts threads alone. Stepping one past each match keeps the loop from finding the same line
  // again.
  for (std::size_t at = 0; (at = report.find("s Hits : 500 ", at)) != std::string::npos; ++at) {
    ++per_thread;
  }
  EXPECT_EQ(per_thread, static_cast<std::size_t>(k_threads));
  EXPECT_NE(report.find("s Hits: 2000 Total Time: <t>\n"), std::string::npos);
}

TEST(shcore_profiler, ActivateAndDeactivate) {
  testing::internal::CaptureStdout();
  // Activation also opens a stage named Total, which is why the report shows one hit although the
  // test begins no stage itself.
  profiling::activate(true);
  ASSERT_NE(profiling::g_active_profiler, nullptr);
  profiling::deactivate(true);
  EXPECT_EQ(profiling::g_active_profiler, nullptr);
  EXPECT_EQ(without_times(testing::internal::GetCapturedStdout()),
            "THREAD PROFILE DATA\n===================\n" +
                thread_header(std::this_thread::get_id()) +
                "Total Hits : 1 Total Time: <t>\n"
                "GLOBAL PROFILE DATA\n===================\n"
                "Total Hits: 1 Total Time: <t>\n"
                "===================\n");

  // Nothing is printed without an active profiler.
  testing::internal::CaptureStdout();
  profiling::deactivate(false);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

}  // namespace
}  // namespace shcore::utils
