/*
 * Tests the plugin at three depths: helpers called directly, init and the configuration dump run
 * over a configuration text, and HTTP requests sent with curl to a running router. Router loads
 * the plugins inside the test process, OwnPlugin drives this plugin by hand so that a test decides
 * when start runs, and the last test launches the router program as a child process. Reply bodies
 * are compared as whole strings, so the order of members counts as well as their values.
 */
#include "router/src/rest_resolver_memo/src/rest_resolver_memo_plugin.h"

#include <gtest/gtest.h>

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <thread>

#include "router/harness/loader.h"
#include "router/harness/logging.h"
#include "router/harness/plugin_func_env.h"
#include "router/harness/tests/test_support.h"
#include "router/src/resolver_memo/src/tests/fake_lookup_backend.h"
#include "router/src/rest_api/http_auth.h"
#include "router/src/rest_api/rest_api_component.h"
#include "router/src/rest_api/tests/curl_client.h"
#include "router/src/rest_resolver_memo/src/rest_resolver_memo_entries.h"
#include "router/src/rest_resolver_memo/src/rest_resolver_memo_spec.h"

namespace rest_resolver_memo_test {
namespace {

using namespace std::chrono_literals;
using quarn_harness::AppInfo;
using quarn_harness::Config;
using quarn_harness::ErrorType;
using quarn_harness::Loader;
using quarn_harness::LogCapture;
using quarn_harness::PluginFuncEnv;
using quarn_harness::resolver::CachePolicy;
using resolver_memo_test::FakeLookupBackend;
using resolver_memo_test::ip;
using resolver_memo_test::ManualClock;
using rest_api_test::curl;

// The plugin's functions have internal linkage, so the tests reach them through the descriptor's
// pointers.
const quarn_harness::Plugin& plugin = harness_plugin_rest_resolver_memo;

// Used both for the password file and for the credentials curl sends, so the two agree.
constexpr const char* kPassword = "pw-made-for-this-test";

// Compact text with the members in the order tags, paths, definitions. That is the order of the
// base document, whose existing members are filled in place, although append_specification sets
// the definitions before the paths.
const std::string kFragment =
    R"({"tags":[{"name":"resolvermemo","description":"Resolver Memo"}],)"
    R"("paths":{"/resolver_memo/status":{"get":{"tags":["resolvermemo"],)"
    R"("description":"Get status of the resolver_memo plugin","responses":{"200":{)"
    R"("description":"Get status of the resolver_memo plugin","schema":{"$ref":)"
    R"("#/definitions/ResolverMemoStatus"}}}}},"/resolver_memo/config":{"get":{"tags":)"
    R"(["resolvermemo"],"description":"Get config of resolver_memo plugin","responses":{)"
    R"("200":{"description":"config of resolver_memo plugin","schema":{"$ref":)"
    R"("#/definitions/ResolverMemoConfig"}}}}},"/resolver_memo/entries":{"get":{"tags":)"
    R"(["resolvermemo"],"description":"Get entries of the resolver_memo plugin","responses":)"
    R"({"200":{"description":"entries of the resolver_memo plugin","schema":{"$ref":)"
    R"("#/definitions/ResolverMemoEntries"}}}}}},"definitions":{"ResolverMemoStatus":{)"
    R"("type":"object","properties":{"cache":{"type":"object","properties":{"hits":{"type":)"
    R"("integer"},"misses":{"type":"integer"},"inserts":{"type":"integer"},"evictions":{)"
    R"("type":"integer"},"expiredPurges":{"type":"integer"}}},"numberOfEntries":{"type":)"
    R"("integer"},"numberOfTemporaryEntries":{"type":"integer"}}},"ResolverMemoConfig":{)"
    R"("type":"object","properties":{"enabled":{"type":"boolean"},"ttlSuccessSeconds":{)"
    R"("type":"integer"},"ttlNegativeSeconds":{"type":"integer"},"maxEntries":{"type":)"
    R"("integer"},"jitterRatio":{"type":"number"}}},"ResolverMemoEntries":{"type":"object",)"
    R"("properties":{"entries":{"type":"object","additionalProperties":{"type":"object",)"
    R"("properties":{"secondsRemainingTtl":{"type":"integer"},"ttl":{"type":"integer"},)"
    R"("cacheHits":{"type":"integer"},"singleFlight":{"type":"integer"}}}},"inProgress":{)"
    R"("type":"object","additionalProperties":{"type":"object","properties":{)"
    R"("ageMilliseconds":{"type":"integer"},"consumers":{"type":"integer"}}}}}}}})";

std::string spec_of(const std::string& swagger) {
  // The base document's members before the fragment's.
  const std::string prefix =
      R"({"swagger":"2.0","info":{"title":"Quarn Router","version":"1"},"basePath":"/api/v1",)";
  // The prefix includes the opening brace, so it is put back. A document that starts differently
  // is returned whole, which makes the comparison fail and show the full text.
  return swagger.starts_with(prefix) ? "{" + swagger.substr(prefix.size()) : swagger;
}

// Port 0 lets the system choose a free port, which start later reads from the log. A jitter ratio
// of 0 keeps the TTLs at exactly 60 s and 10 s. The extra text follows the options of
// [resolver_memo], so it has to begin with a section header of its own.
std::string config_text(const std::string& password_file, const std::string& extra) {
  return "[http_server]\nport=0\n"
         "[http_auth_backend:files]\nbackend=file\nfilename=" +
         password_file +
         "\n[http_auth_realm:r1]\nbackend=files\n"
         "[rest_api]\n"
         "[resolver_memo]\nttl_jitter_ratio=0\n" +
         extra;
}

// The three plugins and rest_api loaded from the plugin folder, over the fake backend
// and the manual clock.
class Router {
 public:
  explicit Router(const std::string& extra = "[rest_resolver_memo]\nrequire_realm=r1\n")
      : passwords_(
            dir_.write("passwords", rest_api::make_password_line("admin", kPassword, 1000) + "\n")),
        loader_(Config::from_text(config_text(passwords_.string(), extra)), QUARN_PLUGIN_FOLDER) {
    // Loading and init happen here but start is separate, so a test can register paths or run its
    // own plugin before rest_api builds its document.
    loader_.load();
    loader_.init();
  }
  // Runs while the members still exist, so the password file and the log capture are there until
  // the plugins have stopped.
  ~Router() { loader_.shutdown(); }

  void start() {
    loader_.start();
    loader_.wait_until_ready();
    // The chosen port is known just from this log line, so the records are searched after it has
    // appeared.
    EXPECT_TRUE(capture_.wait_for("rest_api", "listening on"));
    for (const auto& record : capture_.records()) {
      if (record.message.starts_with("listening on")) {
        port_ = rest_api_test::port_of_listening_line(record.message);
      }
    }
  }
  [[nodiscard]] std::string url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + "/api/v1" + path;
  }
  // Sends the admin credentials; tests that need a request without them call curl with url
  // directly.
  rest_api_test::CurlReply get(const std::string& path) const {
    return curl(url(path), std::string("admin:") + kPassword);
  }
  Loader& loader() { return loader_; }
  const LogCapture& log() const { return capture_; }
  const std::filesystem::path& passwords() const { return passwords_; }

 private:
  // The order of the members matters: the capture exists before the loader can log anything, and
  // the password file is written before the configuration that names it is built.
  LogCapture capture_;
  quarn_test::TempDir dir_;
  std::filesystem::path passwords_;
  Loader loader_;
  int port_ = 0;
};

// rest_resolver_memo run by the test itself (init done), beside a router that has no
// [rest_resolver_memo] section.
struct OwnPlugin {
  explicit OwnPlugin(const Router& router)
      : config(Config::from_text(
            config_text(router.passwords().string(), "[rest_resolver_memo]\nrequire_realm=r1\n"))),
        info{.config = &config},
        env(&info) {
    // Sets the global realm to r1, which start reads later. The router beside it has no section
    // for this plugin and so does not touch the global.
    plugin.init(&env);
  }
  // Info points to config and env to info, so they have to be declared in this order.
  const Config config;
  const AppInfo info;
  PluginFuncEnv env;
};

// How often rest_api withdrew a kept OpenAPI function.
int withdrawals(const LogCapture& capture) {
  int count = 0;
  for (const auto& record : capture.records()) {
    // Matches the complete message, so a change to rest_api's wording would make the count 0.
    if (record.message == "OpenAPI processor withdrawn") ++count;
  }
  return count;
}

TEST(rest_resolver_memo, ResourcesGiveTheExactTexts) {
  // Clock and backend are declared before the router and so are destroyed after it.
  ManualClock clock;
  FakeLookupBackend backend;
  backend.answer("a.example", {ip("192.0.2.1")});
  backend.answer("slow.example", {ip("192.0.2.2")});
  Router router;
  router.start();

  ASSERT_TRUE(quarn_harness::resolver::resolve_host("a.example", CachePolicy::kCached));
  // The second call is answered from the cache: it counts as the one hit and does not reach the
  // backend.
  ASSERT_TRUE(quarn_harness::resolver::resolve_host("a.example", CachePolicy::kCached));
  // The backend has no answer for this name, so a negative entry with the 10 s TTL is cached. Its
  // invalid byte shows up as U+FFFD in the entries below.
  EXPECT_FALSE(quarn_harness::resolver::resolve_host("bad\xFFname", CachePolicy::kCached));
  clock.advance(30s + 200ms);
  // Holds the next lookup inside the backend, so slow.example is still in progress when the
  // resources are read.
  backend.block();
  std::jthread slow(
      [] { (void)quarn_harness::resolver::resolve_host("slow.example", CachePolicy::kCached); });
  // The third call is slow.example, after a.example and the bad name. Waiting for it makes sure
  // that the lookup has started before the clock moves on; otherwise its age would not be 1.9 s.
  ASSERT_TRUE(backend.wait_for_calls(3));
  clock.advance(1900ms);

  const auto config = router.get("/resolver_memo/config");
  EXPECT_EQ(config.status, 200) << config.curl_output;
  EXPECT_EQ(config.body,
            R"({"enabled":true,"maxEntries":250,"ttlSuccessSeconds":60,"ttlNegativeSeconds":10,)"
            R"("jitterRatio":0.0})");
  // The trailing slash exercises the optional "/" of the path pattern. Four lookups less one hit
  // give 3 misses, and the unfinished lookup is not among the inserts. The expired entry is still
  // counted, as nothing has purged it.
  EXPECT_EQ(router.get("/resolver_memo/status/").body,
            R"({"numberOfEntries":2,"numberOfTemporaryEntries":1,"cache":{"hits":1,"misses":3,)"
            R"("inserts":2,"evictions":0,"expiredPurges":0}})");
  // a.example: 60 s TTL read 32.1 s later; the not-found entry: 10 s TTL, long gone.
  EXPECT_EQ(router.get("/resolver_memo/entries").body,
            "{\"entries\":{\"a.example\":{\"secondsRemainingTtl\":27,\"ttl\":60,\"cacheHits\":1,"
            "\"singleFlight\":1},\"bad\xEF\xBF\xBDname\":{\"secondsRemainingTtl\":0,\"ttl\":10,"
            "\"cacheHits\":0,\"singleFlight\":1}},\"inProgress\":{\"slow.example\":{"
            "\"ageMilliseconds\":1000,\"consumers\":1}}}");
  // Has to come before the join, which would otherwise wait for a lookup that cannot finish.
  backend.release();
  slow.join();

  for (const char* path :
       {"/resolver_memo/config", "/resolver_memo/status", "/resolver_memo/entries"}) {
    // Without credentials the answer is 401, with a query it is 400, and POST gives 405 because
    // the handlers are registered for GET alone.
    EXPECT_EQ(curl(router.url(path)).status, 401) << path;
    const auto with_query = router.get(std::string(path) + "?x=1");
    EXPECT_EQ(with_query.status, 400) << path;
    EXPECT_EQ(curl(router.url(path), std::string("admin:") + kPassword, "POST", "x").status, 405);
  }

  const auto swagger = router.get("/swagger.json");
  EXPECT_EQ(spec_of(swagger.body), kFragment);
}

TEST(rest_resolver_memo, StoppingThePluginAloneRemovesItsPaths) {
  LogCapture capture;
  Router router;
  router.start();
  ASSERT_EQ(router.get("/resolver_memo/status").status, 200);
  // Ends the wait in start, whose return removes the three paths; rest_api keeps running and
  // answers 404 for them.
  router.loader().stop_plugin("rest_resolver_memo");
  for (const char* path :
       {"/resolver_memo/config", "/resolver_memo/status", "/resolver_memo/entries"}) {
    EXPECT_EQ(router.get(path).status, 404) << path;
  }
  // The fragment was applied at once, so it is not withdrawn.
  EXPECT_EQ(spec_of(router.get("/swagger.json").body), kFragment);
  EXPECT_EQ(withdrawals(capture), 0);
}

TEST(rest_resolver_memo, KeptFragmentIsWithdrawnOnce) {
  LogCapture capture;
  Router router("");  // the test runs rest_resolver_memo itself
  OwnPlugin own(router);
  ASSERT_FALSE(own.env.error().has_value());
  PluginFuncEnv& env = own.env;
  // Started before rest_api has built its document: the fragment is kept.
  std::jthread running([&env] { plugin.start(&env); });
  // Readiness is reported after the registrations, so the fragment and paths are in place before
  // the router starts. The wait also ends if start fails, so the test cannot hang here.
  ASSERT_TRUE(env.wait_until_ready_or_finished());
  router.start();
  EXPECT_EQ(spec_of(router.get("/swagger.json").body), kFragment);
  EXPECT_EQ(router.get("/resolver_memo/config").status, 200);

  env.request_stop();
  // Start withdraws the fragment and removes the paths while it returns, so the checks have to
  // wait for the thread.
  running.join();
  EXPECT_EQ(router.get("/resolver_memo/config").status, 404);
  // Withdrawing the kept function also takes the fragment out of the document that was already
  // built.
  EXPECT_EQ(spec_of(router.get("/swagger.json").body),
            R"({"tags":[],"paths":{},"definitions":{}})");
  EXPECT_EQ(withdrawals(capture), 1);
}

// Answers 418 to everything it is given.
class Teapot : public BaseRestApiHandler {
 public:
  bool try_handle_request(HttpRequest& request, const std::string& /*base_path*/,
                          const std::vector<std::string>& /*path_matches*/) override {
    // No resolver_memo handler answers 418, so this status shows who holds the path.
    request.send_reply(418);
    return true;
  }
};

TEST(rest_resolver_memo, FailedRegistrationUndoesTheOthersAndWithdrawsTheKeptFragment) {
  LogCapture capture;
  Router router("");
  OwnPlugin own(router);
  ASSERT_FALSE(own.env.error().has_value());
  PluginFuncEnv& env = own.env;
  // Another plugin holds the entries path: the second registration fails.
  auto& component = RestApiComponent::get_instance();
  // Start registers status, entries and config in that order. The first therefore succeeds and has
  // to be undone, the second throws, and the third is never tried.
  component.add_path("^/resolver_memo/entries/?$", std::make_unique<Teapot>());
  // Start is called on the test's own thread, so the exception reaches this line; the harness is
  // not involved.
  EXPECT_THROW(plugin.start(&env), std::invalid_argument);
  EXPECT_FALSE(env.is_ready());

  router.start();
  EXPECT_EQ(router.get("/resolver_memo/status").status, 404);
  EXPECT_EQ(router.get("/resolver_memo/config").status, 404);
  // The path of the other holder survives the clean-up, which removes just what start itself had
  // registered.
  EXPECT_EQ(router.get("/resolver_memo/entries").status, 418);
  EXPECT_EQ(spec_of(router.get("/swagger.json").body),
            R"({"tags":[],"paths":{},"definitions":{}})");
  EXPECT_EQ(withdrawals(capture), 1);
}

TEST(rest_resolver_memo, EmptyRealmServesWithoutAuthenticationAndWarns) {
  Router router("[rest_resolver_memo]\nrequire_realm=\n");
  router.start();
  // Curl is called without a user here, so 200 proves that no login is asked for.
  EXPECT_EQ(curl(router.url("/resolver_memo/status")).status, 200);
  bool warned = false;
  for (const auto& record : router.log().records()) {
    // Accumulates over all records, since the warning may stand anywhere among the other messages.
    warned |= record.domain == "rest_resolver_memo" &&
              record.level == quarn_harness::LogLevel::kWarning &&
              record.message.find("without authentication") != std::string::npos;
  }
  EXPECT_TRUE(warned);
}

// init over a configuration text; answers the reported error, if any.
std::optional<quarn_harness::ReportedError> init_with(const std::string& text) {
  const Config config = Config::from_text(text);
  const AppInfo info{.config = &config};
  PluginFuncEnv env(&info);
  plugin.init(&env);
  // Returned by value, because env and the configuration it points to end with this function.
  return env.error();
}

TEST(rest_resolver_memo, RealmMessages) {
  const std::string prefix =
      "The option 'require_realm=x' in [rest_resolver_memo] does not match any "
      "http_auth_realm. ";
  // The cases cover no realm, one realm, and two given in reverse order that come out sorted. In
  // the last one the option is missing, which fails before the realms are compared.
  const struct {
    const char* config;
    std::string message;
  } cases[] = {
      {"[rest_resolver_memo]\nrequire_realm=x\n",
       prefix + "No [http_auth_realm:x] section defined."},
      {"[http_auth_realm:a]\n[rest_resolver_memo]\nrequire_realm=x\n",
       prefix + "Known [http_auth_realm:<...>] section: a"},
      {"[http_auth_realm:b]\n[http_auth_realm:a]\n[rest_resolver_memo]\nrequire_realm=x\n",
       prefix + "Known [http_auth_realm:<...>] sections: a, b"},
      {"[rest_resolver_memo]\n", "option require_realm in [rest_resolver_memo] is required"},
  };
  for (const auto& c : cases) {
    const auto error = init_with(c.config);
    ASSERT_TRUE(error.has_value()) << c.config;
    EXPECT_EQ(error->type, ErrorType::kConfigInvalidArgument);
    EXPECT_EQ(error->message, c.message);
  }
  // These steps share the global and depend on their order: a known realm is stored, an empty one
  // replaces it, and a configuration without the section leaves it as it was.
  EXPECT_FALSE(init_with("[http_auth_realm:a]\n[rest_resolver_memo]\nrequire_realm=a\n"));
  EXPECT_EQ(g_require_realm_resolver_memo, "a");
  EXPECT_FALSE(init_with("[rest_resolver_memo]\nrequire_realm=\n"));
  EXPECT_EQ(g_require_realm_resolver_memo, "");
  EXPECT_FALSE(init_with("[other]\n"));
  EXPECT_EQ(g_require_realm_resolver_memo, "");
}

TEST(rest_resolver_memo, KeyedSectionIsLoggedAndRefused) {
  LogCapture capture;
  // The empty realm would be accepted by itself, so the key is the sole reason for the error.
  const auto error = init_with("[rest_resolver_memo:k]\nrequire_realm=\n");
  ASSERT_TRUE(error.has_value());
  EXPECT_EQ(error->type, ErrorType::kConfigInvalidArgument);
  EXPECT_EQ(error->message, "[rest_resolver_memo] section does not expect a key, found 'k'");
  const auto records = capture.records();
  // Exactly one record: the refusal is logged once, with the same text as the reported error.
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].domain, "rest_resolver_memo");
  EXPECT_EQ(records[0].level, quarn_harness::LogLevel::kError);
  EXPECT_EQ(records[0].message, error->message);
}

TEST(rest_resolver_memo, ExposureDump) {
  // The dump is shared by the whole process, so it is cleared before the test and again after it.
  quarn_harness::clear_exposure_dump();
  const Config config =
      Config::from_text("[http_auth_realm:a]\n[rest_resolver_memo]\nrequire_realm=a\n");
  const AppInfo info{.config = &config};
  PluginFuncEnv env(&info);
  // The key argument has no effect, and init is not needed first, because the function reads the
  // section itself.
  plugin.expose_configuration(&env, "ignored", true);
  EXPECT_EQ(quarn_harness::exposure_dump(),
            (std::vector<quarn_harness::ExposedOption>{{{"rest_configs", "rest_resolver_memo"},
                                                        0,
                                                        "require_realm",
                                                        std::string("a"),
                                                        std::string("default_auth_realm")}}));
  quarn_harness::clear_exposure_dump();
}

TEST(rest_resolver_memo, FragmentReplacesAndAppendsTags) {
  SpecDocument spec;
  spec.Parse(R"({"tags":[],"paths":{},"definitions":{}})");
  append_specification(spec);
  // The second call replaces the definitions and paths with equal ones but adds another tag.
  append_specification(spec);
  rapidjson::StringBuffer buffer;
  rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
  spec.Accept(writer);
  const std::string tag = R"({"name":"resolvermemo","description":"Resolver Memo"})";
  std::string twice = kFragment;
  // The search finds the complete tag object, which occurs once; the paths hold just the tag's
  // name. The expected text is thus the fragment with that object doubled.
  twice.replace(twice.find(tag), tag.size(), tag + "," + tag);
  EXPECT_EQ(buffer.GetString(), twice);
}

TEST(rest_resolver_memo, TimesAndMemberNames) {
  using rest_resolver_memo::age_milliseconds;
  using rest_resolver_memo::seconds_remaining_ttl;
  // The start lies 100 s after the clock's epoch, and the cases are offsets from it: 59.5 s into a
  // 60 s TTL leave half a second, which counts as 0.
  const resolver_memo::Clock::time_point t0(100s);
  EXPECT_EQ(seconds_remaining_ttl(t0, 60s, t0 + 59500ms), 0);
  EXPECT_EQ(seconds_remaining_ttl(t0, 60s, t0 + 30200ms), 29);
  EXPECT_EQ(seconds_remaining_ttl(t0, 60s, t0 + 90s), 0);
  EXPECT_EQ(seconds_remaining_ttl(t0, 60s, t0), 60);
  EXPECT_EQ(age_milliseconds(t0, t0 + 1900ms), 1000u);
  EXPECT_EQ(age_milliseconds(t0, t0 + 999ms), 0u);
  // A start five seconds in the future gives 0 instead of a wrapped unsigned number.
  EXPECT_EQ(age_milliseconds(t0 + 5s, t0), 0u);

  using rest_resolver_memo::to_valid_utf8;
  EXPECT_EQ(to_valid_utf8("plain.example"), "plain.example");
  EXPECT_EQ(to_valid_utf8("caf\xC3\xA9"), "caf\xC3\xA9");
  EXPECT_EQ(to_valid_utf8("\xF0\x9F\x98\x80"), "\xF0\x9F\x98\x80");
  // The literal is split because "b" is a hexadecimal digit and would otherwise be read as part of
  // the \xFF escape.
  EXPECT_EQ(to_valid_utf8("a\xFF"
                          "b"),
            "a\xEF\xBF\xBD"
            "b");
  // C3 needs a continuation byte and 28 is none, so C3 alone is replaced and 28 stays as "(".
  EXPECT_EQ(to_valid_utf8("\xC3\x28"), "\xEF\xBF\xBD(");
  // After E0 the second byte must be at least A0, so this overlong form fails; the two 80 bytes
  // cannot start a sequence and are replaced one by one.
  EXPECT_EQ(to_valid_utf8("\xE0\x80\x80"), "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD");
  // ED A0 would begin a surrogate, as the second byte after ED may not exceed 9F.
  EXPECT_EQ(to_valid_utf8("\xED\xA0\x80"), "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD");
  // E2 announces three bytes and two are left, so both are replaced separately.
  EXPECT_EQ(to_valid_utf8("\xE2\x82"), "\xEF\xBF\xBD\xEF\xBF\xBD");
}

TEST(rest_resolver_memo, RouterProgramServesConfigAndStatus) {
  quarn_test::TempDir dir;
  const auto passwords =
      dir.write("passwords", rest_api::make_password_line("admin", kPassword, 1000) + "\n");
  for (const bool with_cache : {true, false}) {
    SCOPED_TRACE(with_cache ? "with resolver_memo" : "before anything is published");
    std::string text = "[logger]\nlevel=info\n" + config_text(passwords.string(), "") +
                       "[rest_resolver_memo]\nrequire_realm=r1\n";
    // The 15 is the length of "[resolver_memo]"; the opening bracket keeps the search from
    // matching [rest_resolver_memo]. The renamed header turns the jitter option into a default and
    // leaves the configuration without a cache section.
    if (!with_cache) text.replace(text.find("[resolver_memo]"), 15, "[DEFAULT]");
    const auto config = dir.write("router.conf", text);
    quarn_test::Subprocess router(
        {QUARN_ROUTER_PROGRAM, "-c", config.string(), "--plugin-folder", QUARN_PLUGIN_FOLDER});
    const auto line = router.wait_for_line("listening on");
    ASSERT_TRUE(line) << router.output();
    // The listening line gives the port but can come before the resources are registered, so the
    // requests wait for this one as well.
    ASSERT_TRUE(router.wait_for_line("plugins running")) << router.output();
    const std::string base =
        "http://127.0.0.1:" + std::to_string(rest_api_test::port_of_listening_line(*line)) +
        "/api/v1";
    const std::string user = std::string("admin:") + kPassword;
    // Without the cache plugin nothing has been published, and the reply shows "enabled" false and
    // zeros instead of an error.
    EXPECT_EQ(curl(base + "/resolver_memo/config", user).body,
              with_cache ? R"({"enabled":true,"maxEntries":250,"ttlSuccessSeconds":60,)"
                           R"("ttlNegativeSeconds":10,"jitterRatio":0.0})"
                         : R"({"enabled":false,"maxEntries":0,"ttlSuccessSeconds":0,)"
                           R"("ttlNegativeSeconds":0,"jitterRatio":0.0})");
    EXPECT_EQ(curl(base + "/resolver_memo/status", user).body,
              R"({"numberOfEntries":0,"numberOfTemporaryEntries":0,"cache":{"hits":0,)"
              R"("misses":0,"inserts":0,"evictions":0,"expiredPurges":0}})");
    EXPECT_EQ(curl(base + "/resolver_memo/entries", user).body,
              R"({"entries":{},"inProgress":{}})");
    // Asks for an orderly shutdown; exit code 0 shows that the plugins stopped without an error.
    router.send_signal(SIGTERM);
    EXPECT_EQ(router.wait(), 0) << router.output();
  }
}

}  // namespace
}  // namespace rest_resolver_memo_test
