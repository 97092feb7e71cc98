/*
 * Runs the REST plugins inside the test process through the harness loader and sends them requests
 * with curl, while password files are also tested directly. The test server writes a password
 * file, loads and initializes the plugins in its constructor and starts them in a separate call,
 * so a test can act between the two. Tests and plugins meet in the single RestApiComponent
 * instance, where handlers and document functions are registered and withdrawn. The configuration
 * tests stop after initialization and compare the exact text of warnings and errors.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "router/harness/loader.h"
#include "router/harness/logging.h"
#include "router/harness/tests/test_support.h"
#include "router/src/rest_api/http_auth.h"
#include "router/src/rest_api/platform/password_hash.h"
#include "router/src/rest_api/rest_api_component.h"
#include "router/src/rest_api/rest_api_handler.h"
#include "router/src/rest_api/rest_api_utils.h"
#include "router/src/rest_api/tests/curl_client.h"

namespace rest_api {

// Reads the iteration count of the decoy that stands in for users the file does not list. It is
// placed in rest_api and not in the unnamed namespace below, where it would be a different type
// from the one PasswordFile can name.
struct PasswordFilePeer {
  static uint32_t unknown_user_iterations(const PasswordFile& file) {
    return file.decoy_.iterations;
  }
};

}  // namespace rest_api

namespace rest_api_test {
namespace {

using quarn_harness::Config;
using quarn_harness::Loader;
using quarn_harness::LogCapture;

// Answers with the first group captured by its path pattern, so a single class serves patterns
// with and without a realm.
class HelloHandler : public RestApiHandler {
 public:
  using RestApiHandler::RestApiHandler;
  bool on_handle_request(HttpRequest& request, const std::string& /*base_path*/,
                         const std::vector<std::string>& matches) override {
    // On false the refusal has already been sent, so the handler reports the request as handled
    // and must not answer again.
    if (!ensure_no_params(request)) return true;
    rapidjson::Document document;
    document.SetObject();
    // Index 0 is the whole match and 1 the first group: "/hello/world" gives "world". The value is
    // copied into the document's allocator, while the literal key is only referenced. A pattern
    // without a group would make at() throw.
    document.AddMember("hello", rapidjson::Value(matches.at(1).c_str(), document.GetAllocator()),
                       document.GetAllocator());
    send_json_document(request, 200, document);
    return true;
  }
};

// A named function, so that the same one can be given to try_process_spec() and later to
// remove_process_spec(). It relies on "tags" being an array in the document already.
void add_tag(SpecDocument& spec) {
  SpecDocument::ValueType tag(rapidjson::kObjectType);
  // Both calls must use the allocator of the document that takes the tag, because the memory ends
  // up belonging to it.
  tag.AddMember("name", "hello", spec.GetAllocator());
  spec["tags"].PushBack(tag, spec.GetAllocator());
}

void add_definition(SpecDocument& spec) {
  // The type constant creates an empty object, which shows up as "Hello":{} in the served
  // document.
  spec["definitions"].AddMember("Hello", rapidjson::kObjectType, spec.GetAllocator());
}

// rest_api run by the loader on a free port, with one realm whose password is made here.
class RestApiServer {
 public:
  // Each initializer needs the one before it: the password goes into the file, and the file's path
  // into the configuration. The order that counts is that of the member declarations, so those
  // must not be rearranged.
  RestApiServer()
      : password_(random_password()),
        passwords_(dir_.write(
            "passwords",
            "# test users\n" + rest_api::make_password_line("alice", password_, 1000) + "\n")),
        loader_(Config::from_text("[http_server]\nport=0\n"
                                  "[http_auth_backend:files]\nbackend=file\nfilename=" +
                                  passwords_.string() +
                                  "\n[http_auth_realm:r1]\nbackend=files\nname=Test Realm\n"
                                  "[rest_api]\n"),
                QUARN_PLUGIN_FOLDER) {
    // The plugins are only loaded and initialized here; nothing can be requested before start()
    // has run.
    loader_.load();
    loader_.init();
  }
  // Runs before any member is destroyed, so the password file's directory and the log capture are
  // still there while the plugins shut down.
  ~RestApiServer() { loader_.shutdown(); }

  // Must run before url() or root_url() is of use, since port_ is 0 until the log line with the
  // port the system chose has been found.
  void start() {
    loader_.start();
    loader_.wait_until_ready();
    EXPECT_TRUE(capture_.wait_for("rest_api", "listening on"));
    // The wait only tells that the line exists, so the records are searched for it again; if
    // several matched, the last would count.
    for (const auto& record : capture_.records()) {
      if (record.message.starts_with("listening on"))
        port_ = port_of_listening_line(record.message);
    }
  }

  // For paths outside the base path, which url() would otherwise put in front.
  [[nodiscard]] std::string root_url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
  }
  [[nodiscard]] std::string url(const std::string& path) const {
    return root_url("/api/v1" + path);
  }
  [[nodiscard]] std::string credentials() const { return "alice:" + password_; }

 private:
  static std::string random_password() {
    std::string text;
    // The remainder picks one of 16 letters, for example 37 % 16 = 5 gives "f". As 256 is a
    // multiple of 16, every letter is equally likely. Twelve letters result, with no colon or
    // other character that has a meaning in credentials.
    for (uint8_t byte : rest_api::platform::random_bytes(12)) text += "abcdefghijklmnop"[byte % 16];
    return text;
  }

  // First among the members, so it is in place before the loader's plugins log anything and is
  // destroyed last.
  LogCapture capture_;
  quarn_test::TempDir dir_;
  std::string password_;
  std::filesystem::path passwords_;
  Loader loader_;
  int port_ = 0;
};

TEST(rest_api, HandlerRealmMethodAndParameters) {
  RestApiServer server;
  server.start();
  auto& component = RestApiComponent::get_instance();
  // Added while the server is already running, and served without a restart. The first path
  // demands a login to realm r1; the empty realm name leaves the second open to everyone.
  component.add_path("^/hello/(\\w+)$", std::make_unique<HelloHandler>("r1", HttpMethod::Get));
  component.add_path("^/open/(\\w+)$", std::make_unique<HelloHandler>("", HttpMethod::Get));
  EXPECT_THROW(component.add_path("^/open/(\\w+)$", nullptr), std::invalid_argument);

  const auto ok = curl(server.url("/hello/world"), server.credentials());
  EXPECT_EQ(ok.status, 200) << ok.curl_output;
  EXPECT_EQ(ok.body, R"({"hello":"world"})");
  EXPECT_NE(ok.headers.find("Content-Type: application/json"), std::string::npos);

  const auto anonymous = curl(server.url("/hello/world"));
  EXPECT_EQ(anonymous.status, 401);
  // The challenge shows the realm's configured name, not its section key r1.
  EXPECT_NE(anonymous.headers.find("WWW-Authenticate: Basic realm=\"Test Realm\""),
            std::string::npos)
      << anonymous.headers;
  EXPECT_EQ(curl(server.url("/hello/world"), "alice:wrong").status, 401);
  // The first colon ends the user name, so this logs in as "bob" with a password that contains a
  // valid pair of credentials. It must not be read as alice's.
  EXPECT_EQ(curl(server.url("/hello/world"), "bob:" + server.credentials()).status, 401);

  // Valid credentials, so the refusal comes from the handler's own parameter check and not from
  // the login.
  const auto params = curl(server.url("/hello/world?x=1"), server.credentials());
  EXPECT_EQ(params.status, 400);
  EXPECT_EQ(params.body, R"({"message":"Unsupported parameter"})");

  // The handler is registered for GET alone, yet HEAD comes with it, as both the Allow field and
  // the next request show.
  const auto post = curl(server.url("/open/x"), "", "POST", "{}");
  EXPECT_EQ(post.status, 405);
  EXPECT_NE(post.headers.find("Allow: GET, HEAD"), std::string::npos) << post.headers;
  EXPECT_EQ(curl(server.url("/open/x"), "", "HEAD").status, 200);
  EXPECT_EQ(curl(server.url("/open/x")).body, R"({"hello":"x"})");

  // A path is withdrawn by giving the same pattern text it was added with.
  component.remove_path("^/open/(\\w+)$");
  EXPECT_EQ(curl(server.url("/open/x")).status, 404);
  EXPECT_EQ(curl(server.url("/nowhere")).status, 404);
  // "/api/v10" begins with the characters of "/api/v1", but the base path has to end at a slash.
  // The answer is 404 and not 401, so the protected handler was not reached.
  EXPECT_EQ(curl(server.root_url("/api/v10/hello/world")).status, 404);
}

TEST(rest_api, SpecProcessorsKeptAndApplied) {
  // The server keeps its own capture private, so the test needs this one to look at the records at
  // the end.
  LogCapture capture;
  RestApiServer server;
  auto& component = RestApiComponent::get_instance();
  // Before rest_api has built its document the function is kept...
  EXPECT_FALSE(component.try_process_spec(add_tag));
  server.start();
  // ...after, it takes effect at once.
  EXPECT_TRUE(component.try_process_spec(add_definition));

  const auto spec = curl(server.url("/swagger.json"));
  EXPECT_EQ(spec.status, 200);
  const auto with_query = curl(server.url("/swagger.json?x=1"));
  EXPECT_EQ(with_query.status, 400);
  EXPECT_EQ(with_query.body, R"({"message":"Unsupported parameter"})");
  // The whole text is compared, which fixes the order of the members too. The tag comes from the
  // function kept before the start, the definition from the one applied after it.
  EXPECT_EQ(
      spec.body,
      R"({"swagger":"2.0","info":{"title":"Quarn Router","version":"1"},"basePath":"/api/v1",)"
      R"("tags":[{"name":"hello"}],"paths":{},"definitions":{"Hello":{}}})");

  // The first call takes the tag out of the document that is already being served. The second
  // finds nothing to withdraw and is harmless, which the single log record below confirms. The
  // definition stays, as its function was not withdrawn.
  component.remove_process_spec(add_tag);
  component.remove_process_spec(add_tag);
  EXPECT_EQ(
      curl(server.url("/swagger.json")).body,
      R"({"swagger":"2.0","info":{"title":"Quarn Router","version":"1"},"basePath":"/api/v1",)"
      R"("tags":[],"paths":{},"definitions":{"Hello":{}}})");
  size_t withdrawn = 0;
  for (const auto& record : capture.records()) {
    if (record.message == "OpenAPI processor withdrawn") ++withdrawn;
  }
  EXPECT_EQ(withdrawn, 1u);
}

TEST(rest_api, PasswordFiles) {
  // The password contains the colon that separates the fields of a line. That does no harm,
  // because the line holds a hash and not the password.
  const auto line = rest_api::make_password_line("carol", "s3cret:with colon", 1000);
  const auto file = rest_api::PasswordFile::parse(line + "\n", "pw");
  EXPECT_TRUE(file.verify("carol", "s3cret:with colon"));
  EXPECT_FALSE(file.verify("carol", "s3cret"));
  EXPECT_FALSE(file.verify("dave", "s3cret:with colon"));

  // Refusing an unknown user hashes as often as checking the costliest known one, so the
  // time of a refusal does not tell which users exist.
  const auto costly =
      rest_api::PasswordFile::parse(rest_api::make_password_line("erin", "x", 300) + "\n" +
                                        rest_api::make_password_line("frank", "y", 20000) + "\n" +
                                        rest_api::make_password_line("gina", "z", 700) + "\n",
                                    "pw");
  // With one user the decoy has that user's 1000 iterations. In the second file it takes the
  // largest of 300, 20000 and 700, which is deliberately neither the first nor the last.
  EXPECT_EQ(rest_api::PasswordFilePeer::unknown_user_iterations(file), 1000u);
  EXPECT_EQ(rest_api::PasswordFilePeer::unknown_user_iterations(costly), 20000u);

  const struct {
    std::string text;
    std::string message;
  } bad[] = {
      {"carol\n", "pw:1: expected user:pbkdf2-sha256:iterations:salt:hash"},
      {"# c\n:pbkdf2-sha256:1:0011223344556677:" + std::string(64, '0') + "\n",
       "pw:2: empty user name"},
      {"u:md5:1:0011223344556677:" + std::string(64, '0'),
       "pw:1: unknown hash scheme (expected pbkdf2-sha256)"},
      {"u:pbkdf2-sha256:0:0011223344556677:" + std::string(64, '0'),
       "pw:1: iterations must be a number from 1 to 10000000"},
      {"u:pbkdf2-sha256:10:0011:" + std::string(64, '0'),
       "pw:1: salt must be at least 8 bytes in hex"},
      {"u:pbkdf2-sha256:10:0011223344556677:00zz", "pw:1: hash must be 32 bytes in hex"},
      {line + "\n" + line, "pw:2: user given twice"},
  };
  for (const auto& c : bad) {
    try {
      (void)rest_api::PasswordFile::parse(c.text, "pw");
      ADD_FAILURE() << "accepted: " << c.text;
    } catch (const std::runtime_error& e) {
      // One side is a std::string, so the texts are compared and not the pointers.
      EXPECT_EQ(e.what(), c.message);
    }
  }
}

// Median wall time of `count` calls of each function, the calls of both interleaved so
// that a change in the machine's load falls on both alike.
template <typename A, typename B>
std::pair<double, double> interleaved_medians(int count, const A& a, const B& b) {
  const auto time = [](const auto& f) {
    const auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  };
  std::vector<double> times_a;
  std::vector<double> times_b;
  for (int i = 0; i < count; ++i) {
    times_a.push_back(time(a));
    times_b.push_back(time(b));
  }
  const auto median = [](std::vector<double>& times) {
    // Puts only the middle element in its sorted place, which is all a median needs. Of 20 times
    // it takes index 10, the upper of the two middle ones. The vector must not be empty.
    std::nth_element(times.begin(), times.begin() + times.size() / 2, times.end());
    return times[times.size() / 2];
  };
  return {median(times_a), median(times_b)};
}

TEST(rest_api, RefusalsCostTheSameForCheapKnownAndUnknownUsers) {
  quarn_test::TempDir dir;
  const auto path = dir.write("passwords", rest_api::make_password_line("cheap", "a", 1000) +
                                               "\n" +
                                               rest_api::make_password_line("costly", "b", 20000) +
                                               "\n");
  // Set up before the load, whose warning it has to catch.
  LogCapture capture;
  const auto file = rest_api::PasswordFile::load(path);
  size_t warnings = 0;
  for (const auto& record : capture.records()) {
    if (record.level == quarn_harness::LogLevel::kWarning) {
      ++warnings;
      EXPECT_EQ(record.message, "password file " + path.string() +
                                    ": users have from 1000 to 20000 iterations; every refused "
                                    "login costs 20000");
    }
  }
  // One warning for the whole file, however many users are below the highest count.
  EXPECT_EQ(warnings, 1u);
  // Making refusals cost more must not keep a cheap user's right password from being accepted.
  EXPECT_TRUE(file.verify("cheap", "a"));

  // Unpadded, a cheap user's refusal costs a twentieth of an unknown one's; a loaded machine
  // can skew one series of medians, so three series are allowed to show the two alike.
  double ratio = 0;
  // Starting from 0, the ratio is 1.0 away from its goal, so the first series is sure to run. The
  // loop ends with the first series within 0.2 of equal, or after three, and the check below
  // judges the last one measured.
  for (int series = 0; series < 3 && std::abs(ratio - 1.0) > 0.2; ++series) {
    const auto [known, unknown] = interleaved_medians(
        20, [&] { EXPECT_FALSE(file.verify("cheap", "wrong")); },
        [&] { EXPECT_FALSE(file.verify("nobody", "wrong")); });
    ratio = known / unknown;
  }
  EXPECT_NEAR(ratio, 1.0, 0.2);
}

TEST(rest_api, OptionsTheRestLayerDoesNotKnowAreWarnedAbout) {
  quarn_test::TempDir dir;
  const auto passwords = dir.write("passwords", rest_api::make_password_line("u", "p", 1000) + "\n");
  const auto file = dir.write("router.conf", "[http_server]\n"
                                             "port=0\n"
                                             "max_conections=5\n"
                                             "[http_auth_backend:b]\n"
                                             "backend=file\n"
                                             "filename=" +
                                                 passwords.string() +
                                                 "\n"
                                                 "file_name=x\n"
                                                 "[http_auth_realm:r]\n"
                                                 "backend=b\n"
                                                 "require_relm=r\n"
                                                 "[rest_api]\n"
                                                 "require_realm=r\n"
                                                 "base=/x\n");
  LogCapture capture;
  // Read from a file and not from text, so that the warnings can give the file's path along with
  // the line.
  Loader loader(Config::from_file(file), QUARN_PLUGIN_FOLDER);
  loader.load();
  loader.init();
  std::vector<std::string> warnings;
  for (const auto& record : capture.records()) {
    if (record.level == quarn_harness::LogLevel::kWarning) warnings.push_back(record.message);
  }
  const std::string at = file.string() + ":";
  // Compared in the order the warnings are logged, with [rest_api] first, and not in the order of
  // the file. An extra warning would fail the test as well.
  EXPECT_EQ(warnings,
            (std::vector<std::string>{
                at + "13: option 'base' in [rest_api] is not supported; it is ignored",
                at + "3: option 'max_conections' in [http_server] is not supported; it is ignored",
                at + "7: option 'file_name' in [http_auth_backend:b] is not supported; it is "
                     "ignored",
                at + "10: option 'require_relm' in [http_auth_realm:r] is not supported; it is "
                     "ignored"}));
  loader.shutdown();
}

TEST(rest_api, ConfigurationErrors) {
  quarn_test::TempDir dir;
  // Each configuration has the message expected for it, without the prefix naming the plugin. Base
  // paths are refused for a missing leading slash, a percent sign, an empty or dot segment, and
  // bytes that are not valid UTF-8: a lead byte alone, an overlong form and an encoded surrogate.
  // The realm cases with a bad name also lack their backend section, so the name has to be checked
  // before the backend is looked up. The last case names a directory where a file is needed.
  const struct {
    std::string config;
    std::string message;
  } cases[] = {
      {"[rest_api:k]\n", "[rest_api] section does not expect a key, found 'k'"},
      {"[rest_api]\nrequire_realm=nope\n",
       "option require_realm in [rest_api] names no [http_auth_realm:nope] section"},
      {"[rest_api]\nbase_path=api\n",
       "option base_path in [rest_api] needs a path like /api/v1, was 'api'"},
      {"[rest_api]\nbase_path=/api/%76\n",
       "option base_path in [rest_api] needs a path like /api/v1, was '/api/%76'"},
      {"[rest_api]\nbase_path=/api//v1\n",
       "option base_path in [rest_api] needs a path like /api/v1, was '/api//v1'"},
      {"[rest_api]\nbase_path=/api/./v1\n",
       "option base_path in [rest_api] needs a path like /api/v1, was '/api/./v1'"},
      {"[rest_api]\nbase_path=/..\n",
       "option base_path in [rest_api] needs a path like /api/v1, was '/..'"},
      {"[rest_api]\nbase_path=/api/v1/..\n",
       "option base_path in [rest_api] needs a path like /api/v1, was '/api/v1/..'"},
      {"[rest_api]\nbase_path=/api/\xc3\n",
       "option base_path in [rest_api] needs a path like /api/v1, was '/api/\xc3'"},
      {"[rest_api]\nbase_path=/api/\xc0\xaf\n",
       "option base_path in [rest_api] needs a path like /api/v1, was '/api/\xc0\xaf'"},
      {"[rest_api]\nbase_path=/api/\xed\xa0\x80\n",
       "option base_path in [rest_api] needs a path like /api/v1, was '/api/\xed\xa0\x80'"},
      {"[rest_api]\n[http_server]\nworker_threads=0\n",
       "option worker_threads in [http_server] needs value between 1 and 4096 inclusive, was "
       "'0'"},
      {"[rest_api]\n[http_server]\nconnection_timeout=0\n",
       "option connection_timeout in [http_server] needs value between 1 and 86400 inclusive, "
       "was '0'"},
      {"[rest_api]\n[http_server]\nport=65536\n",
       "option port in [http_server] needs value between 0 and 65535 inclusive, was '65536'"},
      {"[rest_api]\n[http_auth_realm:r]\nbackend=b\n",
       "option backend in [http_auth_realm:r] names no [http_auth_backend:b] section"},
      {"[rest_api]\n[http_auth_realm:r]\n", "option backend in [http_auth_realm:r] is required"},
      {"[rest_api]\n[http_auth_realm:r]\nbackend=b\nname=a\x01b\n",
       "option name in [http_auth_realm:r] needs a text without quotes, backslashes or control "
       "characters, was 'a\x01b'"},
      {"[rest_api]\n[http_auth_realm:r]\nbackend=b\nname=a\x7f\n",
       "option name in [http_auth_realm:r] needs a text without quotes, backslashes or control "
       "characters, was 'a\x7f'"},
      {"[rest_api]\n[http_auth_backend:b]\nbackend=file\nfilename=" + dir.path().string() +
           "/missing\n",
       "[http_auth_backend:b] cannot read password file " + dir.path().string() + "/missing"},
      {"[rest_api]\n[http_auth_backend:b]\nbackend=file\nfilename=" + dir.path().string() + "\n",
       "[http_auth_backend:b] cannot read password file " + dir.path().string()},
  };
  for (const auto& c : cases) {
    // A loader for each case, so nothing of a failed initialization is carried into the next.
    Loader loader(Config::from_text(c.config), QUARN_PLUGIN_FOLDER);
    // Outside the try block, because these configurations are expected to load and to fail only in
    // init().
    loader.load();
    try {
      loader.init();
      ADD_FAILURE() << "accepted: " << c.config;
    } catch (const quarn_harness::LoaderError& e) {
      EXPECT_EQ(e.what(), "plugin 'rest_api' failed to initialize: " + c.message);
    }
  }
}

}  // namespace
}  // namespace rest_api_test
