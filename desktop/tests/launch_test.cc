/*
 * Runs Shell_launcher against a fake quarnsh backend and checks what the completion receives, what
 * reaches the log and whether the child is stopped. A typical test writes a mode.json that scripts
 * the fake, launches, and runs the main loop until a Launch_result arrives, holding either a port
 * or a ShellLaunchError. The fake reports back through files in the same directory, such as
 * invocation.json and terminated, and the tests poll for them. The mode therefore has to be
 * written before the launch, and the log is read only after the event under test has happened.
 */
#include "desktop/core/shell_launcher.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <regex>
#include <thread>

#include <rapidjson/document.h>

#include "desktop/core/logger.h"
#include "desktop/platform/glib_process.h"
#include "desktop/tests/test_support.h"

namespace craftdeck {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::read_file;
using testing::wait_until;

// Counts the children it starts; optionally fails every start.
class Counting_spawner : public Process_spawner {
 public:
  // Atomic, so the count holds whichever thread the launcher calls spawn() from.
  std::atomic<int> spawned{0};
  bool fail = false;
  std::unique_ptr<Child_process> spawn(const std::vector<std::string>& argv,
                                       const std::vector<std::string>& environment) override {
    // Thrown before the count goes up, so a refused start leaves `spawned` unchanged.
    if (fail) throw Spawn_error("No such file or directory");
    ++spawned;
    return real_.spawn(argv, environment);
  }

 private:
  Gsubprocess_spawner real_;
};

class desktop_launch : public ::testing::Test {
 protected:
  // GoogleTest builds a new fixture object per test, so each test gets its own resource tree. The
  // backend is only a symlink in it, which a test can remove without touching the fake itself.
  desktop_launch() {
    fs::create_directories(resources_ / "shell" / "bin");
    fs::create_symlink(FAKE_QUARNSH, resources_ / "shell" / "bin" / "quarnsh");
  }

  [[nodiscard]] fs::path fake_file(const char* name) const {
    return scope_.home() / ".quarnsh-cd" / "fake" / name;
  }
  void write_mode(const std::string& json) { testing::write_file(fake_file("mode.json"), json); }

  // The default deadline of 15 s is shorter than the 30 s that launch() waits, so a silent backend
  // shows up as the launcher's own timeout error and not as an empty result.
  [[nodiscard]] Shell_launcher::Options options(std::chrono::milliseconds deadline = 15s) const {
    return Shell_launcher::Options{.resource_directory = resources_.string(), .deadline = deadline};
  }

  // Launches and runs the main loop until the completion ran (or 30 s passed).
  std::optional<Launch_result> launch(Shell_launcher& launcher, bool debug = false) {
    // Stays empty if the completion never ran; the expectation below then fails, and error_text()
    // turns the empty value into "<no error>".
    std::optional<Launch_result> result;
    launcher.launchShell(debug, token_, [&](Launch_result r) { result = std::move(r); });
    EXPECT_TRUE(run_main_loop_until([&] { return result.has_value(); }, 30s));
    return result;
  }

  [[nodiscard]] std::string log_text() const {
    Logger::flush();
    return read_file(Logger::getLogPath());
  }

  [[nodiscard]] bool marker_appears(const char* name) const {
    return wait_until([&] { return fs::exists(fake_file(name)); }, 20s);
  }

  // Members are built in this order: HOME is redirected before anything else is made and restored
  // after the rest is gone, and `resource_root_` must exist before `resources_` takes its path.
  // Launchers are locals of the tests, so they are destroyed before the spawner and dispatcher
  // they were given.
  testing::Home_scope scope_;
  testing::Temp_dir resource_root_;
  fs::path resources_ = resource_root_.path() / "share" / "quarn-shell-craftdeck";
  Counting_spawner spawner_;
  Glib_main_dispatcher main_thread_;
  std::string token_ = "9F1E27CA-4B30-4DD8-A6C5-7E20B19D04FA";
};

std::string error_text(const std::optional<Launch_result>& result) {
  if (!result || !std::holds_alternative<ShellLaunchError>(*result)) return "<no error>";
  return std::get<ShellLaunchError>(*result).message;
}

TEST_F(desktop_launch, ListenAfterTwoSeconds) {
  // Set in the test's own environment to show that the backend does not inherit it: the fake must
  // report `sentinel_present` as false.
  setenv("QUARN_TEST_SENTINEL", "1", 1);
  write_mode(R"({"listen_delay": 2, "stdout_before": ["line before on stdout"],
                 "stderr_before": ["line before on stderr"],
                 "stdout_after": ["line after listening"], "exit_after_printing": true})");
  Shell_launcher launcher(spawner_, main_thread_, options());
  const auto started = std::chrono::steady_clock::now();
  const std::optional<Launch_result> result = launch(launcher);
  ASSERT_TRUE(result && std::holds_alternative<std::uint16_t>(*result)) << error_text(result);
  // The success must wait for the fake's 2 s listen delay and not just for the spawn; 1900 ms
  // leaves 100 ms of slack.
  EXPECT_GE(std::chrono::steady_clock::now() - started, 1900ms);
  const std::uint16_t port = std::get<std::uint16_t>(*result);

  rapidjson::Document invocation;
  invocation.Parse(read_file(fake_file("invocation.json")).c_str());
  ASSERT_TRUE(invocation.IsObject());
  EXPECT_EQ(invocation["port"].GetInt(), port);
  EXPECT_EQ(std::string(invocation["token"].GetString()), token_);
  EXPECT_EQ(std::string(invocation["config_home"].GetString()),
            (scope_.home() / ".quarnsh-cd").string());
  EXPECT_FALSE(invocation["sentinel_present"].GetBool());
  EXPECT_EQ(invocation["argv"][0].GetString(), (resources_ / "shell/bin/quarnsh").string());
  // "exec" made the backend the launched process itself.
  EXPECT_EQ(launcher.backend_pid(), invocation["pid"].GetInt());

  // A line printed after the wait ended is read but not logged.
  testing::write_file(fake_file("print-after"), "");
  // Both waits come before the log is read: the marker shows that the line was printed, the end of
  // output that nothing is left to read. Without them, the line's absence from the log would prove
  // nothing.
  ASSERT_TRUE(marker_appears("after-printed"));
  ASSERT_TRUE(launcher.wait_for_output_end(20s));
  const std::string log = log_text();
  // The stdout pattern demands an empty line after the message, while the stderr pattern asks for
  // one newline and matches with or without an empty line after it.
  EXPECT_TRUE(std::regex_search(log, std::regex(R"(\] => INFO: line before on stdout\n\n)")))
      << log;
  EXPECT_TRUE(std::regex_search(log, std::regex(R"(\] => ERROR: line before on stderr\n)"))) << log;
  EXPECT_EQ(log.find("line after listening"), std::string::npos) << log;
  unsetenv("QUARN_TEST_SENTINEL");
}

TEST_F(desktop_launch, BackendExitsWithStatus3) {
  write_mode(R"({"exit_before_listen": {"status": 3, "stderr": "backend gave up: no python"}})");
  Shell_launcher launcher(spawner_, main_thread_, options());
  const std::optional<Launch_result> result = launch(launcher);
  // The completion's error carries only a general text and the log's path; the backend's own words
  // have to be found in the log.
  EXPECT_EQ(error_text(result),
            "An error occurred launching the shell backend, see log for more details: " +
                Logger::getLogPath());
  EXPECT_NE(log_text().find("ERROR: backend gave up: no python\n"), std::string::npos);
  EXPECT_FALSE(launcher.is_running());
}

TEST_F(desktop_launch, BackendNeverListens) {
  write_mode(R"({"never_listen": true})");
  // A short deadline makes the launcher give up after 1.5 s, long before launch() would.
  Shell_launcher launcher(spawner_, main_thread_, options(1500ms));
  const std::optional<Launch_result> result = launch(launcher);
  EXPECT_EQ(error_text(result), "Timeout waiting for shell process to start.");
  // The child keeps running until the quit-time stop.
  EXPECT_TRUE(launcher.is_running());
  launcher.terminate();
  EXPECT_TRUE(marker_appears("terminated"));
}

TEST_F(desktop_launch, MissingBackend) {
  // Removes the symlink, not the fake it points to.
  fs::remove(resources_ / "shell" / "bin" / "quarnsh");
  Shell_launcher launcher(spawner_, main_thread_, options());
  const std::optional<Launch_result> result = launch(launcher);
  EXPECT_TRUE(error_text(result).starts_with("An error occurred launching the shell backend"));
  // The login shell looked for the bare name and said so on standard error (one chunk may
  // hold several of its lines).
  const std::string log = log_text();
  const std::size_t said = log.find("quarnsh: not found");
  ASSERT_NE(said, std::string::npos) << log;
  // Searches backwards from the text to the header of the entry that holds it, since other lines
  // of the same chunk may stand between them. The 12 compared characters are exactly the length of
  // "] => ERROR: ".
  const std::size_t message = log.rfind("] => ", said);
  ASSERT_NE(message, std::string::npos) << log;
  EXPECT_EQ(log.compare(message, 12, "] => ERROR: "), 0) << log;
}

TEST_F(desktop_launch, FloodAfterListeningIsDrained) {
  // Even at one byte per unit this is 1 MiB, sixteen times the 64 KiB a Linux pipe holds by
  // default. The fake can finish writing, and leave its flood-done marker, only if its output is
  // still being read after the port was delivered.
  write_mode(R"({"flood_after_listen": 1048576})");
  Shell_launcher launcher(spawner_, main_thread_, options());
  const std::optional<Launch_result> result = launch(launcher);
  ASSERT_TRUE(result && std::holds_alternative<std::uint16_t>(*result)) << error_text(result);
  ASSERT_TRUE(marker_appears("flood-done"));
  // The backend must still answer requests after the flood. With -k, curl accepts a certificate it
  // cannot verify.
  const std::string command = "curl -sk --max-time 20 https://localhost:" +
                              std::to_string(std::get<std::uint16_t>(*result)) + "/health";
  FILE* curl = ::popen(command.c_str(), "r");
  ASSERT_NE(curl, nullptr);
  char answer[16] = {};
  const std::size_t n = std::fread(answer, 1, sizeof answer - 1, curl);
  ::pclose(curl);
  EXPECT_EQ(std::string(answer, n), "ok");
  EXPECT_EQ(log_text().find("yyyy"), std::string::npos);
  launcher.terminate();
  EXPECT_TRUE(marker_appears("terminated"));
}

TEST_F(desktop_launch, DebugModeStartsNothing) {
  Shell_launcher launcher(spawner_, main_thread_, options());
  bool returned = false;
  // Becomes true only if the completion runs on this thread after launchShell() has returned. A
  // call made from inside launchShell() would still see `returned` as false.
  bool delivered_after_return = false;
  std::optional<Launch_result> result;
  const std::thread::id main_thread = std::this_thread::get_id();
  launcher.launchShell(true, token_, [&](Launch_result r) {
    delivered_after_return = returned && std::this_thread::get_id() == main_thread;
    result = std::move(r);
  });
  returned = true;
  ASSERT_TRUE(run_main_loop_until([&] { return result.has_value(); }, 10s));
  EXPECT_TRUE(delivered_after_return);
  EXPECT_EQ(std::get<std::uint16_t>(*result), kFixedPort);
  EXPECT_EQ(spawner_.spawned.load(), 0);
  EXPECT_FALSE(launcher.backend_pid());
}

TEST_F(desktop_launch, InvalidUtf8ChunkIsNotLogged) {
  // The half second before listening keeps the launcher waiting while both outputs arrive, as
  // lines read after the wait are not logged. The invalid chunk must be dropped without losing the
  // valid line or failing the launch.
  write_mode(R"({"invalid_utf8_before": true, "stderr_before": ["valid line on stderr"],
                 "listen_delay": 0.5})");
  Shell_launcher launcher(spawner_, main_thread_, options());
  const std::optional<Launch_result> result = launch(launcher);
  ASSERT_TRUE(result && std::holds_alternative<std::uint16_t>(*result)) << error_text(result);
  const std::string log = log_text();
  EXPECT_NE(log.find("ERROR: valid line on stderr\n"), std::string::npos) << log;
  EXPECT_EQ(log.find("INVALIDCHUNK"), std::string::npos) << log;
  launcher.terminate();
  EXPECT_TRUE(marker_appears("terminated"));
}

TEST_F(desktop_launch, SpawnFailureNamesTheCause) {
  // Makes spawn() throw; the exception's text must appear after the name of the program that could
  // not be started.
  spawner_.fail = true;
  Shell_launcher launcher(spawner_, main_thread_, options());
  EXPECT_EQ(error_text(launch(launcher)), "Failed to start /bin/bash: No such file or directory");
}

TEST_F(desktop_launch, QuitDuringLaunchStopsTheChild) {
  write_mode(R"({"never_listen": true})");
  // Quit at once (the child may not be started yet), and while the launcher waits for it.
  for (const bool child_started : {false, true}) {
    // Both passes share the fixture's home, so markers from the first would satisfy the second
    // pass's waits at once.
    fs::remove(fake_file("invocation.json"));
    fs::remove(fake_file("terminated"));
    // Declared outside the block because a queued completion may still write to it after the
    // launcher is gone.
    bool delivered = false;
    {
      Shell_launcher launcher(spawner_, main_thread_, options());
      launcher.launchShell(false, token_, [&](Launch_result) { delivered = true; });
      if (child_started) {
        ASSERT_TRUE(marker_appears("invocation.json"));
      }
      launcher.terminate();
      ASSERT_TRUE(wait_until([&] { return !launcher.is_running(); }, 20s));
    }
    // A completion queued before the launcher was gone runs in this one pass.
    static_cast<void>(run_main_loop_until([] { return false; }, 0ms));
    EXPECT_FALSE(delivered) << child_started;
    // A child that got as far as recording its start was told to terminate.
    if (fs::exists(fake_file("invocation.json"))) {
      EXPECT_TRUE(marker_appears("terminated")) << child_started;
    }
  }
}

// The quit sequence asks the backend to terminate and the program then ends at once: the
// signal must be on its way when terminate() returns.
TEST(desktop_launch_exit, TerminateRightBeforeTheProcessEnds) {
  // The "threadsafe" style runs the test binary again for the child, which executes this test from
  // the top. Both processes must therefore arrive at the same home directory.
  const testing::Shared_home home;
  const fs::path resources = home.home() / "share" / "quarn-shell-craftdeck";
  const fs::path fake = home.home() / ".quarnsh-cd" / "fake";
  // The child finds the tree its parent made and skips this; creating the symlink a second time
  // would throw.
  if (!fs::exists(resources)) {
    fs::create_directories(resources / "shell" / "bin");
    fs::create_symlink(FAKE_QUARNSH, resources / "shell" / "bin" / "quarnsh");
    testing::write_file(fake / "mode.json", R"({"never_listen": true, "lifetime": 60})");
  }
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Only the child runs this block. Exit code 3 means the fake never recorded its start, which
  // keeps that case apart from a clean 0. `_exit` runs no destructors, so the launcher's cannot
  // stop the backend in place of terminate().
  EXPECT_EXIT(
      {
        Gsubprocess_spawner spawner;
        Glib_main_dispatcher main_thread;
        Shell_launcher launcher(spawner, main_thread,
                                Shell_launcher::Options{.resource_directory = resources.string()});
        launcher.launchShell(false, "9F1E27CA-4B30-4DD8-A6C5-7E20B19D04FA", [](Launch_result) {});
        if (!wait_until([&] { return fs::exists(fake / "invocation.json"); }, 20s)) ::_exit(3);
        launcher.terminate();
        ::_exit(0);
      },
      ::testing::ExitedWithCode(0), "");
  // Only the parent gets here; by now the process that sent the signal has ended.
  EXPECT_TRUE(wait_until([&] { return fs::exists(fake / "terminated"); }, 20s));
}

}  // namespace
}  // namespace craftdeck
