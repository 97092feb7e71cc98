// The rest_service plugin in the real router over 127.0.0.1: a service over the faults
// module (twice: short timeout, small heap) and one over the rows module.

#include <signal.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "router/harness/config.h"
#include "router/harness/plugin_func_env.h"
#include "router/harness/tests/test_support.h"
#include "router/src/rest_api/http_auth.h"
#include "router/src/rest_api/tests/curl_client.h"
#include "router/src/rest_api/tests/raw_client.h"
#include "router/src/rest_service/rest_service_parameters.h"
#include "router/src/rest_service/rest_service_plugin.h"
#include "utils/utils_base64.h"

namespace rest_service_test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using rest_api_test::RawClient;
using rest_api_test::RawReply;

constexpr const char* kUser = "tester";
constexpr const char* kPassword = "pw-made-for-this-test";

// Returns the whole header line with its line end, ready to be placed between other headers.
std::string basic_credentials(const std::string& user_password) {
  std::string encoded;
  EXPECT_TRUE(shcore::encode_base64(user_password, &encoded));
  return "Authorization: Basic " + encoded + "\r\n";
}

// Builds a complete HTTP/1.1 request. An empty `user_password` leaves the Authorization header
// out, and Content-Length counts the bytes of `body`, so bodies with invalid UTF-8 are sent as
// they are. No header asks for the connection to close, which lets a client send several requests
// in turn.
std::string request_text(const std::string& method, const std::string& target,
                         const std::string& body,
                         const std::string& user_password = std::string(kUser) + ":" + kPassword) {
  return method + " " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" +
         (user_password.empty() ? "" : basic_credentials(user_password)) +
         "Content-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) +
         "\r\n\r\n" + body;
}

std::string nested_arrays(size_t levels) {
  return std::string(levels, '[') + std::string(levels, ']');
}

// The module folder (the test modules, a secret beside it and a link out to it), the
// password file, the configuration and the router running it.
class Router {
 public:
  // Writes all files before the process starts, because the configuration refers to them by path.
  // A failed start is not reported here: port_ or ready_ keeps its initial value, so a test must
  // check ready() before it sends anything.
  explicit Router(const std::string& extra_sections = "") {
    fs::create_directory(dir_.path() / "modules");
    for (const char* module : {"faults.mjs", "rows.mjs"}) {
      fs::copy_file(fs::path(REST_SERVICE_TEST_DATA) / module, modules() / module);
    }
    dir_.write("secret.mjs", "export const secret = 42;\n");
    fs::create_symlink(dir_.path() / "secret.mjs", modules() / "outside.mjs");
    const auto passwords =
        dir_.write("passwords", rest_api::make_password_line(kUser, kPassword, 1000) + "\n");
    // Port 0 lets the system choose a free port, so test runs side by side do not collide. The
    // heap service has a timeout of 60 seconds, far longer than its call should need, so that the
    // heap limit ends the call and not the clock.
    const auto config = dir_.write(
        "router.conf",
        "[logger]\nlevel=info\n"
        "[http_server]\nport=0\nworker_threads=16\n"
        "[http_auth_backend:files]\nbackend=file\nfilename=" +
            passwords.string() +
            "\n[http_auth_realm:r1]\nbackend=files\n"
            "[rest_api]\n[script_runner]\n" +
            service("faults", "/test/faults", "faults.mjs", "faults", "timeout_ms=500\n") +
            service("heap", "/test/heap", "faults.mjs", "faults",
                    "timeout_ms=60000\nmax_heap_size=256\n") +
            service("rows", "/test/rows", "rows.mjs", "rows", "") + extra_sections);
    process_ = std::make_unique<quarn_test::Subprocess>(std::vector<std::string>{
        QUARN_ROUTER_PROGRAM, "-c", config.string(), "--plugin-folder", QUARN_PLUGIN_FOLDER});
    // The chosen port is known only from the router's own output. Without this line port_ stays 0
    // and ready() is false.
    if (const auto line = process_->wait_for_line("listening on")) {
      port_ = static_cast<uint16_t>(rest_api_test::port_of_listening_line(*line));
    }
    // Listening is not enough to start a test: the router must also report that its plugins are
    // running.
    ready_ = process_->wait_for_line("plugins running", 60s).has_value();
  }

  [[nodiscard]] bool ready() const { return ready_ && port_ != 0; }
  [[nodiscard]] uint16_t port() const { return port_; }
  // Canonical, because the error texts of failed imports contain resolved paths and are compared
  // with paths built from this one.
  [[nodiscard]] fs::path modules() const { return fs::canonical(dir_.path()) / "modules"; }
  quarn_test::Subprocess& process() { return *process_; }

  // One request on a connection of its own.
  [[nodiscard]] RawReply send(const std::string& request,
                              std::chrono::milliseconds limit = 30s) const {
    // A missing reply is recorded as a failure and an empty RawReply is returned, so the caller's
    // own checks still run. The request is cut to 200 characters in the message, as some bodies
    // are about a megabyte long.
    RawClient client(port_);
    EXPECT_TRUE(client.send(request));
    auto reply = client.read_reply(limit);
    EXPECT_TRUE(reply) << request.substr(0, 200);
    return reply.value_or(RawReply{});
  }
  // Adds the base path of the REST API: "/test/rows" is sent to /api/v1/test/rows.
  [[nodiscard]] RawReply post(const std::string& path, const std::string& body) const {
    return send(request_text("POST", "/api/v1" + path, body));
  }

  [[nodiscard]] size_t open_descriptors() const {
    // On Linux this folder has an entry for each descriptor the router holds. The descriptor
    // opened to list it belongs to the test process and is not counted.
    const fs::path fds = "/proc/" + std::to_string(process_->pid()) + "/fd";
    return static_cast<size_t>(std::distance(fs::directory_iterator(fds), fs::directory_iterator{}));
  }

 private:
  // Gives each service a database file named after its id, so services do not share rows. `extra`
  // must consist of whole lines that end in a newline, since another section may follow directly.
  std::string service(const std::string& id, const std::string& path, const std::string& module,
                      const std::string& object, const std::string& extra) const {
    return "[rest_service:" + id + "]\npath=" + path + "\nmodule_folder=" + modules().string() +
           "\nmodule=" + module + "\nobject=" + object + "\nfunction=run\ndatabase=" +
           (dir_.path() / (id + ".db")).string() + "\nrequire_realm=r1\n" + extra;
  }

  // Declared before process_ and so destroyed after it: the folder outlives the object that holds
  // the router process.
  quarn_test::TempDir dir_;
  std::unique_ptr<quarn_test::Subprocess> process_;
  uint16_t port_ = 0;
  bool ready_ = false;
};

// Inserts `message` without JSON escaping, so it must not contain quotes or backslashes.
std::string error_body(const std::string& message) {
  return R"({"status":"error","message":")" + message + R"("})";
}

// Looks for the whole line between line ends: "Allow: POST" does not match "Allow: POST, GET". The
// comparison is case-sensitive.
bool has_field(const RawReply& reply, const std::string& line) {
  return reply.head.find("\r\n" + line + "\r\n") != std::string::npos;
}

// The service still answers a good call.
void expect_good_call(const Router& router, const std::string& path) {
  const RawReply next = router.post(path, R"(["echo", "next"])");
  EXPECT_EQ(next.status, 200);
  EXPECT_EQ(next.body, R"({"status":"ok","result":"next"})");
}

struct AnswerCase {
  const char* name;
  std::string request;
  int status;
  std::string body;
};

// One router answers all the cases in turn, so a case that damaged a service would also show in
// the ones after it.
TEST(rest_service, AnswersAsTheTableSays) {
  Router router;
  ASSERT_TRUE(router.ready()) << router.process().output();
  const std::string faults = "/api/v1/test/faults";
  const std::string not_an_array = error_body(rest_service::kNotAnArrayMessage);
  const std::string too_deep = error_body(rest_service::kNestedTooDeeplyMessage);
  // The import is resolved against the module folder as text: from /tmp/d/modules,
  // "../../etc/passwd" becomes /tmp/etc/passwd. The answer names that path, not /etc/passwd.
  const std::string passwd_up = (router.modules() / "../../etc/passwd").lexically_normal().string();
  // The answer names the link itself; the path of the secret file it leads to must not appear.
  const std::string outside_link = (router.modules() / "outside.mjs").string();
  const std::string unauthorized = R"({"message":"Unauthorized"})";
  const std::string not_allowed = R"({"message":"Method Not Allowed"})";
  // The executor's text of a failed import.
  const auto not_found = [](const std::string& path) {
    return R"({"status":"error","result":"Cannot find module ')" + path + R"('"})";
  };
  // The shape of the body depends on the kind of refusal. Credentials, method, target and query
  // give a lone message; an unusable body gives a status with a message; an error raised in the
  // script gives a status with a result. NestedHalfAMillion is 1,000,000 bytes long, which is
  // within the size limit, so it gets 400 for its depth and not 413.
  const AnswerCase cases[] = {
      {"Echo", request_text("POST", faults, R"(["echo", {"a": [1, "x"]}])"), 200,
       R"({"status":"ok","result":{"a":[1,"x"]}})"},
      {"NoCredentials", request_text("POST", faults, "[]", ""), 401, unauthorized},
      {"WrongPassword", request_text("POST", faults, "[]", std::string(kUser) + ":wrong"), 401,
       unauthorized},
      {"Get", request_text("GET", faults, ""), 405, not_allowed},
      {"Put", request_text("PUT", faults, "[]"), 405, not_allowed},
      {"Trace", request_text("TRACE", faults, ""), 405, not_allowed},
      {"UnknownUnderBase", request_text("POST", "/api/v1/test/none", "[]"), 404,
       R"({"message":"Not Found"})"},
      {"OutsideBase", request_text("POST", "/test/faults", "[]"), 404, R"({"message":"Not Found"})"},
      {"TrailingSlash", request_text("POST", faults + "/", R"(["echo", 1])"), 200,
       R"({"status":"ok","result":1})"},
      {"Query", request_text("POST", faults + "?x=1", "[]"), 400,
       R"({"message":"Unsupported parameter"})"},
      {"EmptyBody", request_text("POST", faults, ""), 400, not_an_array},
      {"Object", request_text("POST", faults, "{}"), 400, not_an_array},
      {"CutShort", request_text("POST", faults, "[1,"), 400, not_an_array},
      {"ByteFF", request_text("POST", faults, "[\"echo\", \"\xFF\"]"), 400, not_an_array},
      {"Nested300", request_text("POST", faults, nested_arrays(300)), 400, too_deep},
      {"NestedHalfAMillion", request_text("POST", faults, nested_arrays(500000)), 400, too_deep},
      {"Throw", request_text("POST", faults, R"(["throw", "x"])"), 400,
       R"({"status":"error","result":"x"})"},
      {"ImportUp", request_text("POST", faults, R"(["import", "../../etc/passwd"])"), 400,
       not_found(passwd_up)},
      {"ImportFileUri", request_text("POST", faults, R"(["import", "file:///etc/passwd"])"), 400,
       not_found("/etc/passwd")},
      {"ImportLinkOut", request_text("POST", faults, R"(["import", "./outside.mjs"])"), 400,
       not_found(outside_link)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const RawReply reply = router.send(c.request);
    EXPECT_EQ(reply.status, c.status) << reply.body;
    EXPECT_EQ(reply.body, c.body);
    EXPECT_TRUE(has_field(reply, "Content-Type: application/json")) << reply.head;
    // The 405 answers to GET and PUT must also name the method that is allowed; for TRACE only the
    // status, body and content type are checked.
    if (c.status == 405 && !std::string(c.name).starts_with("Trace")) {
      EXPECT_TRUE(has_field(reply, "Allow: POST")) << reply.head;
    }
  }
  // The secret is nowhere in the answers above, nor where the link leads.
  EXPECT_EQ(router.process().output().find("secret = 42"), std::string::npos);
}

TEST(rest_service, BodiesOverTheLimitAreRefusedAndTheNextCallWorks) {
  Router router;
  ASSERT_TRUE(router.ready()) << router.process().output();
  // The text alone is 1 MiB, and the 12 characters around it bring the body to 1,048,588 bytes. It
  // is a valid call otherwise, so only its size can be the reason for the refusal.
  const std::string big = "[\"echo\", \"" + std::string(1024 * 1024, 'x') + "\"]";
  EXPECT_EQ(router.post("/test/faults", big).status, 413);
  expect_good_call(router, "/test/faults");
}

TEST(rest_service, CallsThatNeverEndTimeOutAndTheServiceGoesOn) {
  Router router;
  ASSERT_TRUE(router.ready()) << router.process().output();
  // Both calls run on the service with timeout_ms=500. The good call after each one shows that the
  // timed-out script does not block the next.
  for (const char* kind : {"loop", "never"}) {
    SCOPED_TRACE(kind);
    const RawReply timed_out = router.post("/test/faults", "[\"" + std::string(kind) + "\"]");
    EXPECT_EQ(timed_out.status, 504);
    EXPECT_EQ(timed_out.body, error_body("Timeout"));
    expect_good_call(router, "/test/faults");
  }
  // The count covers both kinds, so the successful calls in between neither add to it nor reset
  // it.
  EXPECT_TRUE(router.process().wait_for_line("timed out (2 so far)", 10s));
}

TEST(rest_service, HeapExhaustionIsAnsweredAndTheNextCallWorks) {
  Router router;
  ASSERT_TRUE(router.ready()) << router.process().output();
  // post() waits 30 seconds for a reply, less than the 60-second timeout of this service. An
  // answer in time therefore comes from the heap limit, and its status is 503, not the 504 of a
  // timeout.
  const RawReply exhausted = router.post("/test/heap", R"(["heap"])");
  EXPECT_EQ(exhausted.status, 503);
  // Only the start is compared, so the wording of the message is left open.
  EXPECT_TRUE(exhausted.body.starts_with(R"({"status":"error","message":")")) << exhausted.body;
  expect_good_call(router, "/test/heap");
}

TEST(rest_service, RowsWrittenReadWriteAreReadReadOnly) {
  Router router;
  ASSERT_TRUE(router.ready()) << router.process().output();
  EXPECT_EQ(router.post("/test/rows", R"(["write", "a"])").body,
            R"({"status":"ok","result":"written"})");
  EXPECT_EQ(router.post("/test/rows", R"(["write", "b"])").body,
            R"({"status":"ok","result":"written"})");
  EXPECT_EQ(router.post("/test/rows", R"(["read"])").body,
            R"({"status":"ok","result":[{"id":1,"v":"a"},{"id":2,"v":"b"}]})");
  // The refused write gets 400, like other errors raised in a script. The read that follows must
  // return the same two rows, which shows that nothing was stored despite the error.
  const RawReply refused = router.post("/test/rows", R"(["write-read-only", "c"])");
  EXPECT_EQ(refused.status, 400) << refused.body;
  EXPECT_EQ(router.post("/test/rows", R"(["read"])").body,
            R"({"status":"ok","result":[{"id":1,"v":"a"},{"id":2,"v":"b"}]})");
}

TEST(rest_service, ManyCallsLeaveNoDescriptorsBehind) {
  Router router;
  ASSERT_TRUE(router.ready()) << router.process().output();
  // All calls share one connection, so sockets opened and closed by the client do not disturb the
  // count.
  RawClient client(router.port());
  const auto call = [&](const std::string& body) {
    EXPECT_TRUE(client.send(request_text("POST", "/api/v1/test/rows", body)));
    const auto reply = client.read_reply(30s);
    // A missing reply becomes status 0, which the loop below counts as a failure.
    return reply ? reply->status : 0;
  };
  // Runs before the first count, so that descriptors opened by the first call and then kept are
  // already part of `before`.
  ASSERT_EQ(call(R"(["write", "first"])"), 200);
  const size_t before = router.open_descriptors();
  int failures = 0;
  // Every tenth call writes, which makes 200 writes and 1800 reads.
  for (int i = 0; i < 2000; ++i) {
    // Mostly reads: each write waits for the file to reach the disk.
    if (call(i % 10 == 0 ? R"(["write", "more"])" : R"(["read"])") != 200) ++failures;
  }
  EXPECT_EQ(failures, 0);
  const size_t after = router.open_descriptors();
  // The margin of 50 allows for descriptors that come and go. A leak in each call would add 2000,
  // and one in the writes alone 200, so both would exceed it.
  EXPECT_LE(after, before + 50) << before << " before, " << after << " after";
}

TEST(rest_service, SigtermDuringAnEndlessCallEndsTheRouterCleanly) {
  Router router;
  ASSERT_TRUE(router.ready()) << router.process().output();
  RawClient client(router.port());
  ASSERT_TRUE(client.send(request_text("POST", "/api/v1/test/faults", R"(["loop"])")));
  // Waits until the script reports that it is running. A signal sent earlier could reach an idle
  // router, and the test would pass without stopping a call.
  ASSERT_TRUE(router.process().wait_for_line("faults: looping"));
  router.process().send_signal(SIGTERM);
  // An empty result means the router was still running after 15 seconds; status 0 means it exited
  // normally and was not killed by the signal.
  const auto status = router.process().wait_for(15s);
  ASSERT_TRUE(status) << router.process().output();
  EXPECT_EQ(*status, 0) << router.process().output();
}

// Calls the plugin's init in the test process, without a router, so the error can be read from the
// environment directly.
TEST(rest_service, OnePathInTwoSectionsFailsInitNamingBoth) {
  quarn_test::TempDir dir;
  fs::create_directory(dir.path() / "m");
  dir.write("m/a.mjs", "");
  // Used for both sections, which makes the path a duplicate. require_realm is empty, so no realm
  // section is needed and the path is the only conflict reported.
  const std::string section = "path=/same\nmodule_folder=" + (dir.path() / "m").string() +
                              "\nmodule=a.mjs\nobject=o\nfunction=f\ndatabase=" +
                              (dir.path() / "a.db").string() + "\nrequire_realm=\n";
  const auto config = quarn_harness::Config::from_text("[rest_service:first]\n" + section +
                                                       "[rest_service:second]\n" + section);
  // `info` points to `config` and `env` to `info`, so they are declared in this order and live
  // until deinit returns.
  const quarn_harness::AppInfo info{.config = &config};
  quarn_harness::PluginFuncEnv env(&info);
  harness_plugin_rest_service.init(&env);
  // init reports a bad configuration through the environment and does not throw.
  const auto error = env.error();
  ASSERT_TRUE(error);
  EXPECT_EQ(error->type, quarn_harness::ErrorType::kConfigInvalidArgument);
  EXPECT_EQ(error->message,
            "[rest_service:first] and [rest_service:second] both serve the path /same");
  // Runs after a failed init as well, with the same environment.
  harness_plugin_rest_service.deinit(&env);
}

}  // namespace
}  // namespace rest_service_test
