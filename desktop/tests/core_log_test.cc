/*
 * Checks the log from the format of one line up to the file on disk. Formatting is tested with
 * fixed times; the file tests use a home directory of their own, write through the static Logger,
 * flush and then read the file back. Since the real clock stamps those lines, they are matched by
 * pattern rather than by exact text.
 */
#include "desktop/core/logger.h"

#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <thread>
#include <vector>

#include "desktop/core/log_event.h"
#include "desktop/core/user_paths.h"
#include "desktop/tests/test_support.h"

namespace craftdeck {
namespace {

using testing::Home_scope;
using testing::read_file;

// Sets the time fields and leaves the rest zero, as the log line shows no date.
std::tm time_of_day(int hour, int minute, int second) {
  std::tm t{};
  t.tm_hour = hour;
  t.tm_min = minute;
  t.tm_sec = second;
  return t;
}

// A newline is always appended and the message is not altered, so "out\n" ends in two newlines and
// "a\nb" spans two lines.
TEST(desktop_core, LogLineFormat) {
  struct Case {
    LogEvent level;
    std::string message;
    std::tm time;
    std::string expected;
  } cases[] = {
      {LogEvent::error, "x", time_of_day(14, 3, 9), "[14:03:09] => ERROR: x\n"},
      {LogEvent::info, "out\n", time_of_day(0, 0, 0), "[00:00:00] => INFO: out\n\n"},
      {LogEvent::warning, "", time_of_day(23, 59, 59), "[23:59:59] => WARNING: \n"},
      {LogEvent::debug, "a\nb", time_of_day(9, 5, 1), "[09:05:01] => DEBUG: a\nb\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(format_log_line(c.level, c.message, c.time), c.expected) << c.message;
  }
}

// The directory name occurs once in the log path but twice in the config path, which lies one
// level deeper.
TEST(desktop_core, LogPaths) {
  const Home_scope scope;
  const std::string home = scope.home().string();
  EXPECT_EQ(Logger::getLogPath(), home + "/.quarnsh-cd/quarnsh-cd.log");
  EXPECT_EQ(Common::getUserConfigPath({"plugin_data", "migration_plugin"}),
            home + "/.quarnsh-cd/.quarnsh-cd/plugin_data/migration_plugin");
  EXPECT_EQ(program_data_directory(), home + "/.quarnsh-cd");
}

TEST(desktop_core, LogFirstLineCreatesDirectory) {
  const Home_scope scope;
  // Without this check the test could pass on a directory left from before.
  ASSERT_FALSE(std::filesystem::exists(scope.home() / ".quarnsh-cd"));
  Logger::write(LogEvent::error, "x");
  Logger::flush();
  EXPECT_TRUE(std::regex_match(read_file(Logger::getLogPath()),
                               std::regex(R"(\[\d\d:\d\d:\d\d\] => ERROR: x\n)")));
  Logger::write(LogEvent::info, "y");
  Logger::flush();
  // Matching the whole file shows that the second write appended and kept the first line.
  EXPECT_TRUE(
      std::regex_match(read_file(Logger::getLogPath()),
                       std::regex(R"(\[[\d:]{8}\] => ERROR: x\n\[[\d:]{8}\] => INFO: y\n)")));
}

TEST(desktop_core, LogLinesFromManyThreadsStayWhole) {
  const Home_scope scope;
  constexpr int kThreads = 4;
  constexpr int kLinesEach = 250;
  {
    // The block ends the life of the jthreads, which joins them, so all writes are done before the
    // flush.
    std::vector<std::jthread> writers;
    for (int t = 0; t < kThreads; ++t) {
      // Captured by value, because the loop changes t while the threads run.
      writers.emplace_back([t] {
        for (int i = 0; i < kLinesEach; ++i) {
          Logger::write(LogEvent::info,
                        "thread " + std::to_string(t) + " line " + std::to_string(i));
        }
      });
    }
  }
  Logger::flush();
  std::istringstream lines(read_file(Logger::getLogPath()));
  const std::regex whole(R"(\[[\d:]{8}\] => INFO: thread (\d) line (\d+))");
  std::vector<int> next(kThreads, 0);
  int count = 0;
  for (std::string line; std::getline(lines, line); ++count) {
    std::smatch match;
    // Must be fatal: the conversions below need the matched groups.
    ASSERT_TRUE(std::regex_match(line, match, whole)) << line;
    // Lines of one thread keep their order.
    const int thread = std::stoi(match[1]);
    // Each thread counts up from 0, so a lost, doubled or reordered line breaks its sequence.
    EXPECT_EQ(std::stoi(match[2]), next[thread]++);
  }
  EXPECT_EQ(count, kThreads * kLinesEach);
}

TEST(desktop_core, LogWriteFailureIsSilent) {
  const Home_scope scope;
  // A file where the directory should be: the line is lost, nothing throws.
  testing::write_file(scope.home() / ".quarnsh-cd", "not a directory");
  Logger::write(LogEvent::error, "lost");
  Logger::flush();
  // The blocking file must be left as it was, neither replaced nor appended to.
  EXPECT_EQ(read_file(scope.home() / ".quarnsh-cd"), "not a directory");
}

}  // namespace
}  // namespace craftdeck
