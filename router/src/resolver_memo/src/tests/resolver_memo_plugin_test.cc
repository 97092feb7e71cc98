/*
 * Drives the plugin through its plugin record and checks what that does to two process-wide
 * objects, the resolver registry and ResolverMemoComponent. Configuration text goes through init,
 * which either leaves an error in the environment or publishes a configuration and, when enabled,
 * registers a resolver. Since both objects outlive a test, the in-process tests pair init with
 * deinit through a scoped helper and make no assumption that the component starts out empty. The
 * last test runs the real router program in a subprocess instead.
 */
#include "router/src/resolver_memo/src/resolver_memo_plugin.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "router/harness/config.h"
#include "router/harness/config_exposer.h"
#include "router/harness/plugin_func_env.h"
#include "router/harness/resolver.h"
#include "router/harness/tests/test_support.h"
#include "router/src/resolver_memo/src/resolver_memo_component.h"
#include "router/src/resolver_memo/src/resolver_memo_plugin_config.h"
#include "router/src/resolver_memo/src/tests/fake_lookup_backend.h"

namespace resolver_memo_test {
namespace {

using quarn_harness::AppInfo;
using quarn_harness::Config;
using quarn_harness::ErrorType;
using quarn_harness::PluginFuncEnv;
using quarn_harness::resolver::CachePolicy;
using quarn_harness::resolver::Registry;

// The tests call the plugin through the function pointers of this record, so a pointer missing
// from it shows up here too.
const quarn_harness::Plugin& plugin = harness_plugin_resolver_memo;

// A configuration and an environment over it, with init run; deinit on destruction
// leaves the registry empty for the next test.
class Initialized {
 public:
  explicit Initialized(const std::string& text)
      : config_(Config::from_text(text)), info_{.config = &config_}, env_(&info_) {
    plugin.init(&env_);
  }
  ~Initialized() { plugin.deinit(&env_); }

  [[nodiscard]] std::optional<quarn_harness::ReportedError> error() const { return env_.error(); }
  PluginFuncEnv* env() { return &env_; }

 private:
  // The order of these members matters: info_ stores the address of config_ and env_ is built from
  // the address of info_. Members are built in this order and destroyed in reverse, so no pointer
  // is left dangling in between.
  Config config_;
  AppInfo info_;
  PluginFuncEnv env_;
};

TEST(resolver_memo, PluginRecord) {
  EXPECT_EQ(plugin.abi_version, 0x0201u);
  EXPECT_STREQ(plugin.arch_descriptor, "x86_64/Darwin/AppleClang-16.0.0.16000026/*");
  EXPECT_STREQ(plugin.brief, "resolver_memo");
  EXPECT_EQ(plugin.plugin_version, 1u);
  // ASSERT rather than EXPECT, since the next line reads element 0 and a shorter list has to end
  // the test first.
  ASSERT_EQ(plugin.requires_length, 1u);
  EXPECT_STREQ(plugin.requires_plugins[0], "logger");
  EXPECT_EQ(plugin.conflicts_length, 0u);
  EXPECT_NE(plugin.init, nullptr);
  EXPECT_NE(plugin.deinit, nullptr);
  EXPECT_EQ(plugin.start, nullptr);
  EXPECT_EQ(plugin.stop, nullptr);
  EXPECT_FALSE(plugin.declares_readiness);
  // The same guard for the vector below, which reads exactly five pointers.
  ASSERT_EQ(plugin.supported_options_length, 5u);
  const std::vector<std::string> options(plugin.supported_options, plugin.supported_options + 5);
  EXPECT_EQ(options,
            (std::vector<std::string>{"enabled", "ttl_success_seconds", "ttl_negative_seconds",
                                      "ttl_jitter_ratio", "max_entries"}));
  EXPECT_NE(plugin.expose_configuration, nullptr);
}

TEST(resolver_memo, OptionTexts) {
  const std::string bounds = " needs value between ";
  // Several refused numbers sit just past a bound, such as 86401, 10001 and 0.51. TRUE shows that
  // letter case matters. nan has to be refused although it compares false with both bounds, so a
  // check written as "below 0 or above 0.5" would let it through.
  const struct {
    const char* option;
    const char* text;
    std::string error;  // empty: accepted
  } cases[] = {
      {"enabled", "true", ""},
      {"enabled", "0", ""},
      {"enabled", "TRUE",
       "option enabled in [resolver_memo] needs a value of either 0, 1, false or true, was "
       "'TRUE'"},
      {"enabled", "yes",
       "option enabled in [resolver_memo] needs a value of either 0, 1, false or true, was "
       "'yes'"},
      {"ttl_success_seconds", "86400", ""},
      {"ttl_success_seconds", "0",
       "option ttl_success_seconds in [resolver_memo] needs value between 1 and 86400 "
       "inclusive, was '0'"},
      {"ttl_negative_seconds", "86401",
       "option ttl_negative_seconds in [resolver_memo] needs value between 1 and 86400 "
       "inclusive, was '86401'"},
      {"max_entries", "007", ""},
      {"max_entries", "10001",
       "option max_entries in [resolver_memo] needs value between 1 and 10000 inclusive, was "
       "'10001'"},
      {"ttl_jitter_ratio", "0", ""},
      {"ttl_jitter_ratio", "0.51",
       "option ttl_jitter_ratio in [resolver_memo] needs value between 0 and 0.5 inclusive, "
       "was '0.51'"},
      {"ttl_jitter_ratio", "nan",
       "option ttl_jitter_ratio in [resolver_memo] needs value between 0 and 0.5 inclusive, "
       "was 'nan'"},
  };
  for (const auto& c : cases) {
    // One instance per case: its destructor runs deinit before the next text is tried, also when
    // an ASSERT leaves the test early.
    const Initialized initialized(std::string("[resolver_memo]\n") + c.option + "=" + c.text +
                                  "\n");
    const auto error = initialized.error();
    if (c.error.empty()) {
      EXPECT_FALSE(error.has_value()) << c.option << "=" << c.text << ": " << error->message;
    } else {
      ASSERT_TRUE(error.has_value()) << c.option << "=" << c.text;
      EXPECT_EQ(error->type, ErrorType::kConfigInvalidArgument);
      EXPECT_EQ(error->message, c.error);
    }
  }
  const Config config = Config::from_text("[resolver_memo]\nmax_entries=007\n");
  // Reads the section without init to see the parsed values: 007 becomes 7, and the options left
  // out take their defaults.
  const ResolverMemoPluginConfig read(config.sections()[0]);
  EXPECT_EQ(read.max_entries, 7u);
  EXPECT_TRUE(read.enabled);
  EXPECT_EQ(read.ttl_success, 60u);
  EXPECT_EQ(read.ttl_negative, 10u);
  EXPECT_EQ(read.jitter_ratio, 0.2);
  // Defaults are handed out as text, so 0.2 appears with six decimals. An unknown option gives an
  // empty text rather than an error.
  EXPECT_EQ(read.get_default("ttl_jitter_ratio"), "0.200000");
  EXPECT_EQ(read.get_default("other"), "");
  EXPECT_FALSE(read.is_required("enabled"));
}

TEST(resolver_memo, SectionTexts) {
  // The component is shared by the whole process and may hold what an earlier test published, so
  // the test compares with this snapshot instead of with fixed values.
  const auto before = ResolverMemoComponent::get_instance().get_configuration();
  {
    const Initialized none("[other]\n");
    EXPECT_FALSE(none.error().has_value());
    EXPECT_EQ(Registry::get_instance().get(CachePolicy::kCached), nullptr);
    const auto after = ResolverMemoComponent::get_instance().get_configuration();
    EXPECT_EQ(after.max_entries, before.max_entries);
    EXPECT_EQ(after.enabled, before.enabled);
  }
  // In the second case the extra section also carries a key, yet the expected message is the one
  // about a second section: for it the duplicate check comes before the key check.
  const struct {
    const char* config;
    const char* message;
  } cases[] = {
      {"[resolver_memo:x]\n", "[resolver_memo] section does not expect a key, found 'x'"},
      {"[resolver_memo]\n[resolver_memo:second]\n",
       "[resolver_memo] found another config-section 'second', only one allowed"},
  };
  for (const auto& c : cases) {
    const Initialized initialized(c.config);
    ASSERT_TRUE(initialized.error().has_value()) << c.config;
    EXPECT_EQ(initialized.error()->type, ErrorType::kConfigInvalidArgument);
    EXPECT_EQ(initialized.error()->message, c.message);
  }
  // Of two sections the first was set up before the second was refused.
  const Initialized two("[resolver_memo]\nmax_entries=3\n[resolver_memo:b]\n");
  EXPECT_EQ(ResolverMemoComponent::get_instance().get_configuration().max_entries, 3u);
  // The refused init leaves its resolver registered, so deinit is needed after a failure as well;
  // here the destructor of two runs it.
  EXPECT_NE(Registry::get_instance().get(CachePolicy::kCached), nullptr);
}

TEST(resolver_memo, EnabledRegistersForBothPoliciesAndDeinitClears) {
  // Declared before the plugin is initialized, so the backend outlives the memo's use of it.
  FakeLookupBackend backend;
  backend.answer("host", {ip("192.0.2.1")});
  {
    const Initialized initialized("[resolver_memo]\nttl_jitter_ratio=0\n");
    ASSERT_FALSE(initialized.error().has_value());
    auto& registry = Registry::get_instance();
    const auto refresh = registry.get(CachePolicy::kRefresh);
    ASSERT_NE(refresh, nullptr);
    // Both policies share one object, so a refresh updates the entries that cached lookups read.
    EXPECT_EQ(refresh, registry.get(CachePolicy::kCached));
    ASSERT_TRUE(quarn_harness::resolver::resolve_host("host", CachePolicy::kCached));
    ASSERT_TRUE(quarn_harness::resolver::resolve_host("host", CachePolicy::kCached));
    // The first lookup reached the backend and the second was a hit, hence one call and one hit.
    EXPECT_EQ(backend.calls(), 1);
    auto& component = ResolverMemoComponent::get_instance();
    EXPECT_EQ(component.get_cache_hits(), 1u);
    EXPECT_EQ(component.get_configuration().jitter_ratio, 0.0);
  }
  EXPECT_EQ(Registry::get_instance().get(CachePolicy::kRefresh), nullptr);
  EXPECT_EQ(Registry::get_instance().get(CachePolicy::kCached), nullptr);
  // The component keeps what was published.
  EXPECT_EQ(ResolverMemoComponent::get_instance().get_cache_hits(), 1u);
}

TEST(resolver_memo, DisabledPublishesButRegistersNothing) {
  FakeLookupBackend backend;
  backend.answer("host", {ip("192.0.2.1")});
  const Initialized initialized("[resolver_memo]\nenabled=0\nmax_entries=9\n");
  ASSERT_FALSE(initialized.error().has_value());
  EXPECT_EQ(Registry::get_instance().get(CachePolicy::kCached), nullptr);
  EXPECT_EQ(Registry::get_instance().get(CachePolicy::kRefresh), nullptr);
  // With no resolver registered for the policy, the lookup goes on to the backend and still
  // succeeds.
  ASSERT_TRUE(quarn_harness::resolver::resolve_host("host", CachePolicy::kCached));
  auto& component = ResolverMemoComponent::get_instance();
  const auto config = component.get_configuration();
  EXPECT_FALSE(config.enabled);
  EXPECT_EQ(config.max_entries, 9u);
  // The counters are unsigned, so one comparison of their sum with 0 covers all four. Counts left
  // over from another test's memo would show up here.
  EXPECT_EQ(component.get_cache_used() + component.get_cache_hits() +
                component.get_cache_inserts() + component.get_cache_size(),
            0u);
}

TEST(resolver_memo, ExposureDump) {
  using quarn_harness::ExposedOption;
  const Initialized initialized(
      "[resolver_memo]\nenabled=false\nmax_entries=5\nttl_success_seconds=30\n"
      "ttl_negative_seconds=3\nttl_jitter_ratio=0.1\n");
  // The dump is shared too; clearing it makes sure that what is compared below comes from the
  // calls in this test.
  quarn_harness::clear_exposure_dump();
  Initialized& env = const_cast<Initialized&>(initialized);
  // No section has the key x, so nothing may be exposed. The section without a key is addressed by
  // the empty string in the next call.
  plugin.expose_configuration(env.env(), "x", true);
  EXPECT_TRUE(quarn_harness::exposure_dump().empty());
  plugin.expose_configuration(env.env(), "", false);
  const std::pair<std::string, std::string> id{"resolver_memo", ""};
  // The last two columns are the configured value and the default, for example 5 and 250 for
  // max_entries. The comparison depends on order, and this order differs from that of
  // supported_options.
  EXPECT_EQ(quarn_harness::exposure_dump(),
            (std::vector<ExposedOption>{
                {id, 1, "enabled", false, true},
                {id, 1, "max_entries", int64_t{5}, int64_t{250}},
                {id, 1, "ttl_success_seconds", int64_t{30}, int64_t{60}},
                {id, 1, "ttl_negative_seconds", int64_t{3}, int64_t{10}},
                {id, 1, "ttl_jitter_ratio", 0.1, 0.2},
            }));
  quarn_harness::clear_exposure_dump();
}

TEST(resolver_memo, RouterStartsAndStopsWithThePlugin) {
  quarn_test::TempDir dir;
  const auto config = dir.write("router.conf", "[logger]\nlevel=info\n[resolver_memo]\n");
  quarn_test::Subprocess router(
      {QUARN_ROUTER_PROGRAM, "-c", config.string(), "--plugin-folder", QUARN_PLUGIN_FOLDER});
  // Waits until the plugin is reported as running; a signal sent earlier could hit the process in
  // the middle of startup, and its exit code would say nothing about an orderly stop.
  ASSERT_TRUE(router.wait_for_line("plugins running: resolver_memo")) << router.output();
  router.send_signal(SIGINT);
  // The exit code is 0 only if the program handles SIGINT and returns by itself; the signal's
  // default action would kill it.
  EXPECT_EQ(router.wait(), 0) << router.output();
}

}  // namespace
}  // namespace resolver_memo_test
