/*
 * Drives the loader through load, init, start and shutdown with small probe plugins, and judges it
 * by what they log. LogCapture collects the records, probe_events keeps the probes' lines, and
 * position turns them into indexes that can be compared for order. Starting is asynchronous, so
 * tests that need a running plugin wait for its log line before going on. The last group runs the
 * router program as a child process and checks its exit status and output.
 */
#include "router/harness/loader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "router/harness/logging.h"
#include "router/harness/tests/test_support.h"

namespace quarn_harness {
namespace {

// Lines the probe plugins logged, in order.
std::vector<std::string> probe_events(const LogCapture& capture) {
  std::vector<std::string> events;
  for (const auto& record : capture.records()) {
    // The harness logs into the same capture under another domain; its lines would disturb the
    // exact comparisons.
    if (record.domain == "probe") events.push_back(record.message);
  }
  return events;
}

// Gives the index of the first match, or -1 when the event never happened, which some tests check
// for directly.
ptrdiff_t position(const std::vector<std::string>& events, const std::string& event) {
  const auto it = std::find(events.begin(), events.end(), event);
  return it == events.end() ? -1 : it - events.begin();
}

Loader make_loader(const char* text) {
  return Loader(Config::from_text(text), PROBE_PLUGIN_FOLDER, "harness_loader_test");
}

TEST(harness_loader, RequirementOrderReadinessAndReverseDeinit) {
  // Declared before the loader so that it outlives it and records everything up to the loader's
  // destruction.
  LogCapture capture;
  {
    // The dependent stands first, so a correct order can only come from the requirements and not
    // from the text. probe_base has two sections but must be loaded and initialized once.
    Loader loader = make_loader(
        "[probe_dependent]\n"
        "[probe_base:a]\n"
        "[http_server]\n"
        "port=0\n"
        "[probe_base:b]\n");
    loader.load();
    EXPECT_EQ(loader.plugin_names(), (std::vector<std::string>{"probe_base", "probe_dependent"}));
    loader.init();
    loader.start();
    // Without this wait the shutdown could arrive before the dependent had started, and its start
    // and stop lines would be missing.
    ASSERT_TRUE(capture.wait_for("probe", "start probe_dependent"));
    loader.shutdown();
    EXPECT_FALSE(loader.failure().has_value());
  }
  const auto events = probe_events(capture);
  EXPECT_EQ(std::count(events.begin(), events.end(), "init probe_base"), 1);
  EXPECT_LT(position(events, "init probe_base"), position(events, "init probe_dependent"));
  // All inits come before the first start, even that of the plugin others depend on.
  EXPECT_LT(position(events, "init probe_dependent"), position(events, "start probe_base"));
  // A dependent waits for its requirement to report ready, not just for it to be started.
  EXPECT_LT(position(events, "ready probe_base"), position(events, "start probe_dependent"));
  // Teardown runs against the requirement order, so a plugin can still use what it requires during
  // its own deinit.
  EXPECT_LT(position(events, "deinit probe_dependent"), position(events, "deinit probe_base"));
  EXPECT_LT(position(events, "stop probe_dependent"), position(events, "deinit probe_dependent"));
}

TEST(harness_loader, InitErrorStartsNothingAndUndoesEarlierInits) {
  LogCapture capture;
  Loader loader = make_loader(
      "[probe_base]\n"
      "[probe_dependent]\n"
      "init_error=bad value\n");
  loader.load();
  try {
    loader.init();
    FAIL() << "init did not fail";
  } catch (const LoaderError& e) {
    EXPECT_STREQ(e.what(), "plugin 'probe_dependent' failed to initialize: bad value");
  }
  // The failing plugin logs its init before reporting the error but gets no deinit; only the init
  // that succeeded is undone. The exact list also proves that no start ran.
  EXPECT_EQ(
      probe_events(capture),
      (std::vector<std::string>{"init probe_base", "init probe_dependent", "deinit probe_base"}));
}

TEST(harness_loader, LoadFailuresAreNamed) {
  const struct {
    const char* config;
    // A std::string, so that the comparison with e.what() below is by text and not by pointer.
    std::string message;
  } cases[] = {
      {"[probe_orphan]\n",
       "plugin 'probe_orphan' requires plugin 'missing_plugin', which is not loaded (the "
       "configuration has no [missing_plugin] section)"},
      {"[probe_dependent]\n",
       "plugin 'probe_dependent' requires plugin 'probe_base', which is not loaded (the "
       "configuration has no [probe_base] section)"},
      {"[probe_future]\n",
       "plugin 'probe_future' has ABI version 0x0300, the harness supports 0x0201"},
  };
  for (const auto& c : cases) {
    Loader loader = make_loader(c.config);
    try {
      loader.load();
      ADD_FAILURE() << "loaded: " << c.config;
    } catch (const LoaderError& e) {
      EXPECT_EQ(e.what(), c.message);
    }
  }
}

TEST(harness_loader, SectionWithoutLibraryIsConfigurationOnly) {
  LogCapture capture;
  Loader loader = make_loader("[no_such_plugin]\nx=1\n[probe_base]\n");
  loader.load();
  // The limit is zero because load() has returned: the line must be in the capture by now.
  EXPECT_TRUE(capture.wait_for("harness",
                               "section [no_such_plugin] names no plugin (" +
                                   std::string(PROBE_PLUGIN_FOLDER) +
                                   "/libno_such_plugin.so does not exist)",
                               std::chrono::milliseconds(0)));
}

TEST(harness_loader, StartExceptionIsReportedAndRequestsShutdown) {
  LogCapture capture;
  // probe_base throws before it reports ready, which leaves the dependent waiting.
  Loader loader = make_loader(
      "[probe_base]\n"
      "start_throws=boom\n"
      "[probe_dependent]\n");
  loader.load();
  loader.init();
  loader.start();
  // Nothing in this test asks for a shutdown, so this returns only if the failed start requested
  // one; otherwise the test would hang here.
  loader.wait_for_shutdown_request();
  loader.shutdown();
  EXPECT_EQ(loader.failure(), std::optional<std::string>("plugin 'probe_base' failed: boom"));
  // The dependent never starts: what it needs was never ready.
  EXPECT_EQ(position(probe_events(capture), "start probe_dependent"), -1);
}

TEST(harness_loader, ThrowingStopDoesNotEndTheShutdown) {
  LogCapture capture;
  Loader loader = make_loader(
      "[probe_base]\n"
      "stop_throws=stuck\n"
      "[probe_dependent]\n");
  loader.load();
  loader.init();
  loader.start();
  ASSERT_TRUE(capture.wait_for("probe", "start probe_dependent"));
  loader.shutdown();
  // shutdown() has returned, so the failure must be logged already and the limit can be zero.
  EXPECT_TRUE(capture.wait_for("harness", "plugin 'probe_base' failed to stop: stuck",
                               std::chrono::milliseconds(0)));
  const auto events = probe_events(capture);
  // The exception costs neither plugin its deinit.
  EXPECT_NE(position(events, "deinit probe_base"), -1);
  EXPECT_NE(position(events, "deinit probe_dependent"), -1);
}

TEST(harness_loader, StopPluginStopsOnlyThatPlugin) {
  LogCapture capture;
  Loader loader = make_loader("[probe_base]\n[probe_dependent]\n");
  loader.load();
  loader.init();
  loader.start();
  ASSERT_TRUE(capture.wait_for("probe", "start probe_dependent"));
  // The events are read right afterwards without waiting, so stop_plugin may return only once the
  // plugin's start function has logged its stop line.
  loader.stop_plugin("probe_dependent");
  auto events = probe_events(capture);
  EXPECT_NE(position(events, "stop probe_dependent"), -1);
  EXPECT_EQ(position(events, "stop probe_base"), -1);
  // The plugin left running is stopped here.
  loader.shutdown();
  events = probe_events(capture);
  EXPECT_NE(position(events, "stop probe_base"), -1);
}

TEST(harness_loader, ProgramReportsAnUnknownRequirement) {
  quarn_test::TempDir dir;
  const auto config = dir.write("router.conf", "[probe_orphan]\n");
  std::string output;
  const int status = quarn_test::run(
      {QUARN_ROUTER_PROGRAM, "-c", config.string(), "--plugin-folder", PROBE_PLUGIN_FOLDER},
      &output);
  EXPECT_EQ(status, 1);
  EXPECT_NE(output.find("quarn_router: plugin 'probe_orphan' requires plugin 'missing_plugin', "
                        "which is not loaded"),
            std::string::npos)
      << output;
}

TEST(harness_loader, OptionsAPluginDoesNotSupportAreWarnedWithTheirLine) {
  quarn_test::TempDir dir;
  const auto file = dir.write("router.conf",
                              "[probe_base]\n"
                              "init_error=\n"  // supported, so no warning
                              "init_eror=typo\n"
                              "[probe_dependent:k]\n"
                              "\n"
                              "stop_throw=x\n");
  LogCapture capture;
  // Read with from_file because the warnings start with the file's path.
  Loader loader(Config::from_file(file), PROBE_PLUGIN_FOLDER, "harness_loader_test");
  // Loading alone must produce the warnings; no plugin is initialized here.
  loader.load();
  std::vector<std::string> warnings;
  for (const auto& record : capture.records()) {
    if (record.level == LogLevel::kWarning) warnings.push_back(record.message);
  }
  // Comparing the whole list also shows that the supported init_error, though empty, gives no
  // warning.
  EXPECT_EQ(warnings,
            (std::vector<std::string>{
                file.string() + ":3: option 'init_eror' in [probe_base] is not supported; it is "
                                "ignored",
                file.string() + ":6: option 'stop_throw' in [probe_dependent:k] is not "
                                "supported; it is ignored"}));
}

TEST(harness_loader, ProgramRefusesWhatCannotBeRun) {
  quarn_test::TempDir dir;
  const auto config = dir.write("router.conf", "[probe_base]\n");
  // Both sections are configuration only, so the file is valid but leaves nothing to start.
  const auto config_only = dir.write("config-only.conf", "[http_server]\nport=0\n[logger]\n");
  const auto not_a_folder = dir.write("plugins.txt", "");
  const std::string missing = (dir.path() / "missing").string();
  const struct {
    std::string config;
    std::string plugin_folder;
    std::string message;
  } cases[] = {
      {dir.path().string(), PROBE_PLUGIN_FOLDER,
       "cannot read configuration file '" + dir.path().string() + "': not a regular file"},
      {"/dev/null", PROBE_PLUGIN_FOLDER,
       "cannot read configuration file '/dev/null': not a regular file"},
      {missing, PROBE_PLUGIN_FOLDER, "cannot read configuration file '" + missing + "'"},
      {config.string(), missing, "plugin folder '" + missing + "' does not exist"},
      {config.string(), not_a_folder.string(),
       "plugin folder '" + not_a_folder.string() + "' is not a folder"},
      {config_only.string(), PROBE_PLUGIN_FOLDER, "no plugin to run"},
  };
  for (const auto& c : cases) {
    std::string output;
    const int status = quarn_test::run(
        {QUARN_ROUTER_PROGRAM, "-c", c.config, "--plugin-folder", c.plugin_folder}, &output);
    EXPECT_EQ(status, 1) << output;
    // Full equality: the refusal must be the only line printed, with no log output around it.
    EXPECT_EQ(output, "quarn_router: " + c.message + "\n");
  }
}

TEST(harness_loader, ProgramStopsCleanlyOnSigterm) {
  quarn_test::TempDir dir;
  // The probes log at info level, so the test needs that level to see their lines.
  const auto config = dir.write("router.conf", "[logger]\nlevel=info\n[probe_base]\n");
  quarn_test::Subprocess router(
      {QUARN_ROUTER_PROGRAM, "-c", config.string(), "--plugin-folder", PROBE_PLUGIN_FOLDER});
  // Waits until the plugin is up, since a signal sent earlier could hit the program while it is
  // still starting.
  ASSERT_TRUE(router.wait_for_line("ready probe_base")) << router.output();
  router.send_signal(SIGTERM);
  // Had the signal killed the program, wait() would give 128 + 15 = 143; 0 means it shut down by
  // itself.
  EXPECT_EQ(router.wait(), 0) << router.output();
  EXPECT_NE(router.output().find("deinit probe_base"), std::string::npos) << router.output();
}

}  // namespace
}  // namespace quarn_harness
