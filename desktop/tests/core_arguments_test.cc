/*
 * Checks how an argument vector becomes a key/value map, and what happens when a key lacks its
 * value. The first two tests call the pure parser and inspect its result; the last one runs the
 * handler that ends the process, so it needs a child process and a log file that both processes
 * can see.
 */
#include "desktop/core/command_line.h"

#include <gtest/gtest.h>

#include <regex>

#include "desktop/core/logger.h"
#include "desktop/tests/test_support.h"

namespace craftdeck {
namespace {

using Arguments = std::map<std::string, std::string>;

// Values may follow "=" or be the next argument. The split is at the first "=", so "--a=b=c" gives
// "b=c", and a repeated key keeps its last value. A single dash starts no key but is accepted as a
// value.
TEST(desktop_core, CommandLineArguments) {
  struct Case {
    std::vector<std::string> argv;
    Arguments expected;
    // Depends on the key "migrate" being present, not on its value: "--migrate=" counts too.
    bool migration;
  } cases[] = {
      {{"prog"}, {}, false},
      {{"prog", "--migrate=yes"}, {{"migrate", "yes"}}, true},
      {{"prog", "--migrate", "yes"}, {{"migrate", "yes"}}, true},
      {{"prog", "--migrate="}, {{"migrate", ""}}, true},
      {{"prog", "--a=b=c"}, {{"a", "b=c"}}, false},
      {{"prog", "-a", "a=b", "plain"}, {}, false},
      {{"prog", "--a", "1", "--a", "2"}, {{"a", "2"}}, false},
      {{"prog", "--a", "-x"}, {{"a", "-x"}}, false},
      // The program path is never an argument, even when it looks like one.
      {{"--migrate=1"}, {}, false},
  };
  for (const Case& c : cases) {
    const Command_line parsed = parse_command_line_arguments(c.argv);
    EXPECT_FALSE(parsed.key_without_value);
    EXPECT_EQ(parsed.commandLineArguments, c.expected) << c.argv.back();
    EXPECT_EQ(parsed.isMigrationAssistant, c.migration) << c.argv.back();
  }
}

// A key lacks its value at the end of the list and also before another "--" argument, which is not
// taken as the value.
TEST(desktop_core, CommandLineKeyWithoutValue) {
  for (const std::vector<std::string>& argv :
       {std::vector<std::string>{"prog", "--migrate"},
        std::vector<std::string>{"prog", "--migrate", "--other=1"}}) {
    EXPECT_EQ(parse_command_line_arguments(argv).key_without_value, "migrate");
  }
}

TEST(desktop_core, CommandLineKeyWithoutValueExits255WithLogLine) {
  // The death test runs this body again in a fresh process; both look at one log file.
  const testing::Shared_home home;
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(static_cast<void>(handleCommandLineArguments({"prog", "--x=1", "--migrate"})),
              ::testing::ExitedWithCode(255), "");
  // regex_match must cover the whole file, so a second log line would fail the test.
  EXPECT_TRUE(std::regex_match(
      testing::read_file(Logger::getLogPath()),
      std::regex(R"(\[[\d:]{8}\] => ERROR: Error: --migrate argument requires a value\n)")));
}

}  // namespace
}  // namespace craftdeck
