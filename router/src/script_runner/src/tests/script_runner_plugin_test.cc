/*
 * Checks the script_runner plugin from its record up to the running router. init_with parses a
 * configuration text, calls init through the record and hands back the error left in the
 * environment, which the option and section tests compare word for word. Exposed options go into a
 * dump shared by the whole process, so the test that reads it clears it before and after. The last
 * two tests start the router as a program of its own and judge its exit status and output.
 */
#include "router/src/script_runner/src/script_runner_plugin.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "router/harness/tests/test_support.h"

namespace script_runner {
namespace {

using quarn_harness::AppInfo;
using quarn_harness::Config;
using quarn_harness::ErrorType;
using quarn_harness::PluginFuncEnv;

// Runs init over a configuration text; answers the reported error, if any.
std::optional<quarn_harness::ReportedError> init_with(const std::string& text) {
  const Config config = Config::from_text(text);
  // env points to info and info to config, so both have to live until init has returned. The error
  // is returned by value and may outlive them.
  const AppInfo info{.config = &config};
  PluginFuncEnv env(&info);
  harness_plugin_script_runner.init(&env);
  return env.error();
}

TEST(script_runner_entry, Record) {
  const auto& record = harness_plugin_script_runner;
  EXPECT_EQ(record.abi_version, 0x0201u);
  EXPECT_STREQ(record.arch_descriptor, "x86_64/Darwin/AppleClang-16.0.0.16000026/*");
  EXPECT_STREQ(record.brief, "script_runner");
  EXPECT_EQ(record.plugin_version, 1u);
  // Stops the test on a different length, since the next lines index into the array.
  ASSERT_EQ(record.requires_length, 2u);
  EXPECT_STREQ(record.requires_plugins[0], "logger");
  EXPECT_STREQ(record.requires_plugins[1], "io");
  EXPECT_EQ(record.conflicts_length, 0u);
  EXPECT_EQ(record.conflicts_plugins, nullptr);
  EXPECT_EQ(record.init, &init);
  EXPECT_EQ(record.deinit, &deinit);
  // The plugin has no start or stop hook; what it does hangs on init and deinit.
  EXPECT_EQ(record.start, nullptr);
  EXPECT_EQ(record.stop, nullptr);
  EXPECT_FALSE(record.declares_readiness);
  ASSERT_EQ(record.supported_options_length, 1u);
  EXPECT_STREQ(record.supported_options[0], "max_context_pool_size");
  EXPECT_EQ(record.expose_configuration, &expose_configuration);
}

TEST(script_runner_entry, OptionTexts) {
  // The accepted range is that of an unsigned 32-bit number: 4294967295 passes and 4294967296 does
  // not. A missing option falls back to 8, but an option that is present with nothing after the
  // equals sign is rejected.
  const struct {
    const char* section;
    std::optional<uint32_t> value;  // nothing: rejected
  } cases[] = {
      {"[script_runner]\n", 8},
      {"[script_runner]\nmax_context_pool_size=0\n", 0},
      {"[script_runner]\nmax_context_pool_size=4294967295\n", 4294967295u},
      {"[script_runner]\nmax_context_pool_size=4294967296\n", std::nullopt},
      {"[script_runner]\nmax_context_pool_size=-1\n", std::nullopt},
      {"[script_runner]\nmax_context_pool_size=8x\n", std::nullopt},
      {"[script_runner]\nmax_context_pool_size=\n", std::nullopt},
  };
  for (const auto& c : cases) {
    const Config config = Config::from_text(c.section);
    // This points into config, which therefore has to stay alive for the whole loop body.
    const auto* section = config.sections().front();
    // The error message quotes the value as written, so for 8x it ends in: was '8x'.
    const std::string text = section->get("max_context_pool_size").value_or("8");
    const auto error = init_with(c.section);
    if (c.value) {
      EXPECT_FALSE(error.has_value()) << c.section;
      // Reads the value straight from the section, because init_with only tells whether there was
      // an error.
      EXPECT_EQ(PluginConfig(section).max_context_pool_size, *c.value);
    } else {
      ASSERT_TRUE(error.has_value()) << c.section;
      EXPECT_EQ(error->type, ErrorType::kConfigInvalidArgument);
      EXPECT_EQ(error->message,
                "option max_context_pool_size in [script_runner] needs value between 0 and "
                "4294967295 inclusive, was '" +
                    text + "'");
    }
  }
  // A null section is allowed here: an option the plugin does not know has an empty default, and
  // its own option is not required.
  EXPECT_EQ(PluginConfig(nullptr).get_default("other"), "");
  EXPECT_FALSE(PluginConfig(nullptr).is_required("max_context_pool_size"));
}

TEST(script_runner_entry, SectionsAndMissingConfiguration) {
  // The section has another name, so its unusable value is not looked at.
  EXPECT_FALSE(init_with("[other]\nmax_context_pool_size=x\n").has_value());

  // Only one section is accepted, with or without a key. The error names whichever comes second,
  // which is why both orders are tried.
  const auto error = init_with("[script_runner]\n[script_runner:a]\n");
  ASSERT_TRUE(error.has_value());
  EXPECT_EQ(error->type, ErrorType::kConfigInvalidArgument);
  EXPECT_EQ(error->message, "[script_runner:a] already loaded.");

  const auto keyed_first = init_with("[script_runner:a]\n[script_runner]\n");
  ASSERT_TRUE(keyed_first.has_value());
  EXPECT_EQ(keyed_first->message, "[script_runner] already loaded.");

  // Neither a missing AppInfo nor an AppInfo without a configuration counts as an error; init has
  // to return without reporting one.
  PluginFuncEnv without_info(nullptr);
  init(&without_info);
  const AppInfo no_config{};
  PluginFuncEnv without_config(&no_config);
  init(&without_config);
  EXPECT_FALSE(without_info.error() || without_config.error());
}

TEST(script_runner_entry, ExposureDump) {
  // Other code in this process may already have added entries, and the size check below needs an
  // empty start.
  quarn_harness::clear_exposure_dump();
  const Config config = Config::from_text("[script_runner]\nmax_context_pool_size=3\n");
  const AppInfo info{.config = &config};
  PluginFuncEnv env(&info);
  expose_configuration(&env, "", true);
  const auto dump = quarn_harness::exposure_dump();
  ASSERT_EQ(dump.size(), 1u);
  // The entry carries both the configured value 3 and the default 8.
  EXPECT_EQ(dump[0], (quarn_harness::ExposedOption{
                         {"common", ""}, 0, "max_context_pool_size", int64_t{3}, int64_t{8}}));

  // A bad value raises out of expose_configuration.
  const Config bad = Config::from_text("[script_runner]\nmax_context_pool_size=x\n");
  const AppInfo bad_info{.config = &bad};
  PluginFuncEnv bad_env(&bad_info);
  // This differs from init, which reports a bad value through the environment and does not throw.
  EXPECT_THROW(expose_configuration(&bad_env, "", false), std::invalid_argument);
  quarn_harness::clear_exposure_dump();
}

TEST(script_runner_entry, RouterReportsAConfigurationError) {
  quarn_test::TempDir dir;
  const auto config =
      dir.write("router.conf", "[script_runner]\nmax_context_pool_size=4294967296\n");
  std::string output;
  const int status = quarn_test::run(
      {QUARN_ROUTER_PROGRAM, "-c", config.string(), "--plugin-folder", QUARN_PLUGIN_FOLDER},
      &output);
  // The error init reports ends the program with status 1, and the router puts the plugin's name
  // in front of the message.
  EXPECT_EQ(status, 1);
  EXPECT_NE(output.find("quarn_router: plugin 'script_runner' failed to initialize: option "
                        "max_context_pool_size in [script_runner] needs value between 0 and "
                        "4294967295 inclusive, was '4294967296'"),
            std::string::npos)
      << output;
}

TEST(script_runner_entry, RouterShowsTheExposedConfiguration) {
  quarn_test::TempDir dir;
  const auto config = dir.write("router.conf", "[script_runner]\nmax_context_pool_size=5\n");
  std::string output;
  const int status = quarn_test::run({QUARN_ROUTER_PROGRAM, "-c", config.string(),
                                      "--plugin-folder", QUARN_PLUGIN_FOLDER, "--show-config"},
                                     &output);
  EXPECT_EQ(status, 0) << output;
  // The whole output is compared, so with --show-config nothing else may be printed.
  EXPECT_EQ(output, "common max_context_pool_size=5 (default 8)\n");
}

}  // namespace
}  // namespace script_runner
