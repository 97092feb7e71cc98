// The plugins under load, in this process, over HTTP on 127.0.0.1: 64 keep-alive clients of
// 200 requests each against 64 workers and a queue of 16. Good calls echo a token of their
// own, failing calls throw it; a few calls never end and a few exhaust their heap. Every
// reply must be its own request's, none the layer's "queue full", and afterwards every
// pool must give its abandoned contexts back within their grace periods.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <iostream>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "router/harness/config.h"
#include "router/harness/loader.h"
#include "router/harness/logging.h"
#include "router/harness/tests/test_support.h"
#include "router/src/rest_api/http_auth.h"
#include "router/src/rest_api/tests/curl_client.h"
#include "router/src/rest_api/tests/raw_client.h"
#include "script_runner_call_channel.h"
#include "script_runner_component.h"
#include "utils/utils_base64.h"

namespace http_load_test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using quarn_harness::Config;
using quarn_harness::Loader;
using quarn_harness::LogCapture;
using rest_api_test::RawClient;

// Each client waits for its reply before it sends again. With the status poller, at most 65
// requests are open at once, fewer than the 64 workers and 16 queue places together, so a "queue
// full" reply would be a failure.
constexpr int kClients = 64;
constexpr int kRequestsPerClient = 200;
constexpr const char* kUser = "loader";
constexpr const char* kPassword = "pw-made-for-this-test";
constexpr const char* kFreshStatus =
    R"({"numberOfEntries":0,"numberOfTemporaryEntries":0,"cache":{"hits":0,"misses":0,)"
    R"("inserts":0,"evictions":0,"expiredPurges":0}})";

// One configuration section. The services share the module and its function but have their own
// path and database. `extra` holds whole lines, each with its newline, because the next section
// follows directly.
std::string service(const std::string& id, const fs::path& modules, const fs::path& dir,
                    const std::string& extra) {
  return "[rest_service:" + id + "]\npath=/load/" + id + "\nmodule_folder=" + modules.string() +
         "\nmodule=faults.mjs\nobject=faults\nfunction=run\ndatabase=" +
         (dir / (id + ".db")).string() + "\nrequire_realm=r1\n" + extra;
}

// The REST layer, the script runner, the cache and the services, loaded here.
class Router {
 public:
  // Returns only once the plugins are ready and the port is known, so a test can send at once.
  Router() : loader_(make_config(), QUARN_PLUGIN_FOLDER) {
    loader_.load();
    loader_.init();
    loader_.start();
    loader_.wait_until_ready();
    // The configuration asks for port 0, so the system picks the port and it is read from the log.
    // Without such a line port_ stays 0 and the test stops at its first assertion.
    for (const auto& record : capture_.records()) {
      if (record.message.starts_with("listening on")) {
        port_ = static_cast<uint16_t>(rest_api_test::port_of_listening_line(record.message));
      }
    }
  }
  // Runs before the members are destroyed: the plugins stop while the directory with their
  // databases still exists.
  ~Router() { loader_.shutdown(); }

  [[nodiscard]] uint16_t port() const { return port_; }
  [[nodiscard]] const LogCapture& log() const { return capture_; }

 private:
  Config make_config() {
    const fs::path modules = dir_.path() / "modules";
    fs::create_directory(modules);
    fs::copy_file(fs::path(REST_SERVICE_TEST_DATA) / "faults.mjs", modules / "faults.mjs");
    const auto passwords =
        dir_.write("passwords", rest_api::make_password_line(kUser, kPassword, 1000) + "\n");
    // Only "stuck" has a short timeout, since its endless calls must end in 504. The others have a
    // minute or more, so that a slow run under load does not turn their replies into timeouts.
    return Config::from_text(
        "[http_server]\nport=0\nworker_threads=64\nworker_queue_size=16\n"
        "[http_auth_backend:files]\nbackend=file\nfilename=" +
        passwords.string() +
        "\n[http_auth_realm:r1]\nbackend=files\n"
        "[rest_api]\n[script_runner]\n[resolver_memo]\n[rest_resolver_memo]\nrequire_realm=r1\n" +
        service("echo", modules, dir_.path(), "timeout_ms=60000\n") +
        service("stuck", modules, dir_.path(), "timeout_ms=100\n") +
        service("heap", modules, dir_.path(), "timeout_ms=120000\nmax_heap_size=256\n"));
  }

  // The order matters: capture_ has to be there before the plugins log their port, and
  // make_config(), which runs while loader_ is initialised, already writes into dir_.
  LogCapture capture_;
  quarn_test::TempDir dir_;
  Loader loader_;
  uint16_t port_ = 0;
};

// HTTP/1.1 keeps the connection open unless told otherwise, so the same client can send its next
// request on it. A GET ends after the head and ignores `body`.
std::string request(const std::string& method, const std::string& path, const std::string& body) {
  std::string credentials;
  EXPECT_TRUE(shcore::encode_base64(std::string(kUser) + ":" + kPassword, &credentials));
  const std::string head = method + " /api/v1" + path +
                           " HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Basic " + credentials +
                           "\r\n";
  if (method == "GET") return head + "\r\n";
  return head + "Content-Type: application/json\r\nContent-Length: " +
         std::to_string(body.size()) + "\r\n\r\n" + body;
}

// What one request of the plan sends and what must come back.
struct Call {
  std::string path;
  std::string body;
  int status;
  std::string reply;  // exact, or a prefix when `prefix_only`
  bool prefix_only = false;
};

// Client 0 exhausts the heap now and then; clients 1 to 12 each make one call that never
// ends, early on; every seventh call fails; the rest echo.
Call plan(int client, int index) {
  // Unique to the request, so a reply that belongs to another one cannot match. Client 5 at index
  // 3 has the token "c5-r3"; as 3 % 7 is 3, it is thrown and must come back with 400.
  const std::string token = "c" + std::to_string(client) + "-r" + std::to_string(index);
  // Indexes 25, 75, 125 and 175, so four calls in all. Only the start of the reply is compared, as
  // the rest is the executor's own wording.
  if (client == 0 && index % 50 == 25) {
    return {"/load/heap", R"(["heap"])", 503, R"({"status":"error","message":")", true};
  }
  // Has to come before the rule for failing calls, which would also take index 10 because 10 % 7
  // is 3. Clients 1 to 8 send "never" and 9 to 12 send "loop": twelve calls, the number the table
  // of pools in the test relies on.
  if (client >= 1 && client <= 12 && index == 10) {
    const char* kind = client <= 8 ? "never" : "loop";
    return {"/load/stuck", "[\"" + std::string(kind) + "\"]", 504,
            R"({"status":"error","message":"Timeout"})"};
  }
  if (index % 7 == 3) {
    return {"/load/echo", "[\"throw\", \"" + token + "\"]", 400,
            R"({"status":"error","result":")" + token + "\"}"};
  }
  return {"/load/echo", "[\"echo\", \"" + token + "\"]", 200,
          R"({"status":"ok","result":")" + token + "\"}"};
}

// Shared by the client threads, hence the lock in each method. All failures are counted, but only
// the first 20 texts are kept, so that a broad breakdown stays readable.
class Failures {
 public:
  void add(std::string failure) {
    std::lock_guard lock(mutex_);
    ++count_;
    if (kept_.size() < 20) kept_.push_back(std::move(failure));
  }
  [[nodiscard]] size_t count() const {
    std::lock_guard lock(mutex_);
    return count_;
  }
  [[nodiscard]] std::string text() const {
    std::lock_guard lock(mutex_);
    std::string all;
    for (const auto& failure : kept_) all += failure + "\n";
    return all;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> kept_;
  size_t count_ = 0;
};

// A wrong reply is recorded and the client goes on; a lost connection or missing reply ends it,
// since its later requests would have nothing to travel on. It then counts as one failure, however
// many requests were left.
void run_client(uint16_t port, int client, Failures& failures) {
  RawClient connection(port);
  for (int index = 0; index < kRequestsPerClient; ++index) {
    const Call call = plan(client, index);
    if (!connection.send(request("POST", call.path, call.body))) {
      failures.add("client " + std::to_string(client) + ": connection closed");
      return;
    }
    // Longer than the longest service timeout, 120 s, so a call that runs out of time still gets
    // its 504 before the client gives up.
    const auto reply = connection.read_reply(180s);
    if (!reply) {
      failures.add("client " + std::to_string(client) + " request " + std::to_string(index) +
                   ": no reply");
      return;
    }
    const bool body_ok = call.prefix_only ? reply->body.starts_with(call.reply)
                                          : reply->body == call.reply;
    if (reply->status != call.status || !body_ok) {
      failures.add("client " + std::to_string(client) + " request " + std::to_string(index) +
                   " " + call.body + ": " + std::to_string(reply->status) + " " + reply->body);
    }
  }
}

// Written by the poller's thread alone and read after that thread is joined, so it needs no lock.
struct StatusPolls {
  int answered = 0;
  int wrong = 0;
  Clock::duration slowest{};
};

// Polls the cache's status until stopped, one request at a time.
void poll_status(uint16_t port, const std::stop_token& stop, StatusPolls& polls) {
  RawClient connection(port);
  while (!stop.stop_requested()) {
    const auto start = Clock::now();
    if (!connection.send(request("GET", "/resolver_memo/status", ""))) return;
    const auto reply = connection.read_reply(60s);
    if (!reply) return;
    // The time starts before the send, so it includes any wait for a free worker.
    polls.slowest = std::max(polls.slowest, Clock::now() - start);
    ++polls.answered;
    if (reply->status != 200 || reply->body != kFreshStatus) ++polls.wrong;
  }
}

TEST(http_load, EveryReplyIsItsRequestsAndThePoolsRecover) {
  Router router;
  ASSERT_NE(router.port(), 0);
  const auto start = Clock::now();

  Failures failures;
  StatusPolls polls;
  {
    // The scopes do the joining. Leaving the inner one waits for all clients, and only then is the
    // poller told to stop, so it runs through the whole load. Leaving the outer one joins the
    // poller, after which `polls` can be read.
    std::jthread poller(
        [&](const std::stop_token& stop) { poll_status(router.port(), stop, polls); });
    {
      std::vector<std::jthread> clients;
      for (int client = 0; client < kClients; ++client) {
        // `client` is captured by value because the loop changes it while the threads run; what is
        // captured by reference outlives them.
        clients.emplace_back([&, client] { run_client(router.port(), client, failures); });
      }
    }
    poller.request_stop();
  }
  const auto replies_done = Clock::now();
  EXPECT_EQ(failures.count(), 0u) << failures.text();

  // Each abandoned context gets its grace period in turn before it is ended.
  const auto grace = script_runner::CallChannel::k_default_grace_period + 1s;
  // The 12 for "stuck" is the number of endless calls in plan() and has to change with it.
  const struct {
    const char* id;
    int abandoned;
  } pools[] = {{"echo", 1}, {"stuck", 12}, {"heap", 1}};
  auto& component = script_runner::ScriptRunnerComponent::get_instance();
  for (const auto& pool : pools) {
    SCOPED_TRACE(pool.id);
    // Counted from the last reply for each pool, not from its turn in this loop: "stuck" has
    // twelve periods from then, the others one.
    const auto deadline = replies_done + pool.abandoned * grace;
    std::optional<script_runner::PoolCounts> counts;
    // A pool has recovered when all its live contexts are idle. An unknown pool ends the wait at
    // once, and a passed deadline leaves the verdict to the checks below.
    for (;;) {
      counts = component.pool_counts(pool.id);
      if (!counts || counts->live == counts->idle || Clock::now() >= deadline) break;
      std::this_thread::sleep_for(20ms);
    }
    ASSERT_TRUE(counts);
    EXPECT_EQ(counts->live, counts->idle) << "live " << counts->live << ", idle " << counts->idle;
  }

  // Still serving.
  RawClient after(router.port());
  ASSERT_TRUE(after.send(request("POST", "/load/echo", R"(["echo", "after"])")));
  const auto reply = after.read_reply(60s);
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->body, R"({"status":"ok","result":"after"})");

  // Without an answered poll the check for wrong ones would pass with nothing tested.
  EXPECT_GT(polls.answered, 0);
  EXPECT_EQ(polls.wrong, 0);
  const auto seconds = [](Clock::duration d) {
    return std::chrono::duration_cast<std::chrono::duration<double>>(d).count();
  };
  // For information only: 64 * 200 gives 12800 requests, and no expectation depends on the times.
  std::cout << "http_load: " << kClients * kRequestsPerClient << " requests answered in "
            << seconds(replies_done - start) << " s; pools recovered "
            << seconds(Clock::now() - replies_done) << " s later; /resolver_memo/status answered "
            << polls.answered << " times meanwhile, the slowest in " << seconds(polls.slowest)
            << " s\n";
}

}  // namespace
}  // namespace http_load_test
