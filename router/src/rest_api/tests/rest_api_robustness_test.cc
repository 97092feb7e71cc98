// The REST layer's HTTP server against clients that are slow, careless or hostile, with
// the real router program over 127.0.0.1. Every client is bounded in number and time.

#include <signal.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "router/harness/tests/test_support.h"
#include "router/src/rest_api/tests/curl_client.h"
#include "router/src/rest_api/tests/raw_client.h"

namespace rest_api_test {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// The bounds on answer times catch delays of tens of milliseconds a request; under a
// sanitizer every request costs several times what it costs in a plain build.
#if defined(__SANITIZE_THREAD__)
constexpr int kSlowdown = 10;
#elif defined(__SANITIZE_ADDRESS__)
// Multiplies the bounds on answer times, so 100 ms becomes 300 ms here. The timeouts passed to
// read_reply() and wait_for_close() are not scaled.
constexpr int kSlowdown = 3;
#else
constexpr int kSlowdown = 1;
#endif

// quarn_router serving the probe plugin's resources on a free port.
class Router {
 public:
  // The options are pasted into the [http_server] section, so each one must end with a newline or
  // the next section's header would run into it. A router that fails to come up raises nothing
  // here: port_ stays 0 or ready_ stays false, and the test sees it through ready().
  explicit Router(const std::string& server_options = "") {
    // Port 0 lets the system pick a free port, so the number in use has to be read back from the
    // router's own output.
    const auto config = dir_.write("router.conf",
                                   "[logger]\nlevel=info\n[rest_api]\n[http_server]\nport=0\n" +
                                       server_options + "[rest_api_probe]\n");
    process_ = std::make_unique<quarn_test::Subprocess>(std::vector<std::string>{
        QUARN_ROUTER_PROGRAM, "-c", config.string(), "--plugin-folder", REST_API_PROBE_FOLDER});
    if (const auto line = process_->wait_for_line("listening on")) {
      port_ = static_cast<uint16_t>(port_of_listening_line(*line));
    }
    ready_ = process_->wait_for_line("plugins running").has_value();
  }

  // To be asserted before any client is made, since without a port there is nothing to connect to.
  [[nodiscard]] bool ready() const { return ready_ && port_ != 0; }
  [[nodiscard]] uint16_t port() const { return port_; }
  quarn_test::Subprocess& process() { return *process_; }

  // The router's peak resident memory so far, in KiB.
  [[nodiscard]] long peak_memory_kib() const {
    // VmHWM is the high-water mark Linux keeps for a process. It does not fall when memory is
    // given back, so the difference of two readings is how far the peak has risen in between.
    std::ifstream status("/proc/" + std::to_string(process_->pid()) + "/status");
    std::string line;
    while (std::getline(status, line)) {
      // For "VmHWM:   5120 kB" the label's six characters are cut off, stol skips the blanks
      // before the number and stops at the unit, giving 5120.
      if (line.starts_with("VmHWM:")) return std::stol(line.substr(6));
    }
    // Reached when the status file cannot be read or lacks the line, as for a process that is
    // gone.
    return -1;
  }

 private:
  // Declared before process_, so it is destroyed after it and the configuration outlives the
  // router that was started with it.
  quarn_test::TempDir dir_;
  std::unique_ptr<quarn_test::Subprocess> process_;
  uint16_t port_ = 0;
  bool ready_ = false;
};

std::vector<std::unique_ptr<RawClient>> connect_clients(const Router& router, int count) {
  std::vector<std::unique_ptr<RawClient>> clients;
  for (int i = 0; i < count; ++i) clients.push_back(std::make_unique<RawClient>(router.port()));
  return clients;
}

// The line breaks on both sides make this a match of a whole line: "Connection: close" is not
// found in "X-Connection: close" or "Connection: closed". The comparison is case-sensitive.
bool has_field(const RawReply& reply, const std::string& line) {
  return reply.head.find("\r\n" + line + "\r\n") != std::string::npos;
}

// A request sent on a connection of its own and the one answer it must get.
struct AnswerCase {
  std::string request;
  int status;
  std::string body;
  bool closes;  // the connection ends after the answer, nothing more answered on it
};

// Each case gets a fresh connection, so one that ends its connection cannot disturb the next. A
// failed ASSERT returns from this helper alone, and the caller's loop goes on to the remaining
// cases.
void expect_answer(const Router& router, const AnswerCase& c) {
  SCOPED_TRACE(c.request);
  RawClient client(router.port());
  ASSERT_TRUE(client.send(c.request));
  // The flag marks a HEAD request, whose answer has no body even where its header fields give a
  // length.
  const auto reply = client.read_reply(5s, c.request.starts_with("HEAD"));
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->status, c.status);
  EXPECT_EQ(reply->body, c.body);
  EXPECT_TRUE(has_field(*reply, "Content-Type: application/json")) << reply->head;
  if (c.status == 405) {
    EXPECT_TRUE(has_field(*reply, "Allow: GET, HEAD")) << reply->head;
  }
  // Checked in both directions: an answer after which the connection stays usable must not
  // announce a close either.
  EXPECT_EQ(has_field(*reply, "Connection: close"), c.closes) << reply->head;
  if (c.closes) {
    // Had the server taken bytes of a refused body for another request, its answer would turn up
    // here.
    EXPECT_FALSE(client.read_reply(2s));
    EXPECT_TRUE(client.wait_for_close(100ms));
  }
}

// Holds 64 connections with unfinished heads while new clients ask for a quick answer, and
// measures only the new ones.
TEST(rest_api_robustness, TricklingClientsDoNotDelayOthers) {
  Router router;
  ASSERT_TRUE(router.ready()) << router.process().output();
  auto slow = connect_clients(router, 64);
  const std::string head = get_request("/api/v1/echo/slow");
  // Neither guards any data. They exist because a timed sleep that a stop request can interrupt
  // needs a lock and a condition variable.
  std::mutex mutex;
  std::condition_variable_any paced;
  // One byte of the head from every slow client each 2 s, until the test ends.
  std::jthread trickle([&](std::stop_token stop) {
    // Bytes leave at about 0, 2 and 4 s, so in the 5 s of measuring a slow client gets out some
    // three bytes and its head stays incomplete.
    for (size_t sent = 0; sent < head.size() && !stop.stop_requested(); ++sent) {
      for (auto& client : slow) client->send(head.substr(sent, 1));
      std::unique_lock lock(mutex);
      // The predicate never holds, so the wait ends after 2 s or on a stop request. The thread's
      // destructor makes that request and joins; being declared after the clients and the mutex,
      // the thread is gone before they are destroyed.
      paced.wait_for(lock, stop, 2s, [] { return false; });
    }
  });
  const auto until = Clock::now() + 5s;
  std::vector<Clock::duration> times;
  while (Clock::now() < until) {
    // A new connection each time, so that accepting clients is exercised too; the clock starts
    // only once the client exists.
    RawClient client(router.port());
    const auto start = Clock::now();
    ASSERT_TRUE(client.send(get_request("/api/v1/echo/fast")));
    const auto reply = client.read_reply();
    times.push_back(Clock::now() - start);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, 200);
    std::unique_lock lock(mutex);
    paced.wait_for(lock, 250ms, [] { return false; });
  }
  // With 250 ms between requests, 5 s leave room for about 20, so half of them may be lost to a
  // slow machine.
  ASSERT_GE(times.size(), 10u);
  // Starved requests wait for seconds; the median keeps a loaded machine's scheduling
  // hiccup on one request from counting as a delay.
  std::sort(times.begin(), times.end());
  EXPECT_LT(times[times.size() / 2], 100ms * kSlowdown);
  EXPECT_LT(times.back(), 1s * kSlowdown);
}

// Covers three ways of being silent: no byte sent, a head broken off after its first line, and a
// kept-alive connection whose request was answered.
TEST(rest_api_robustness, SilentConnectionsAreClosedAfterTheTimeout) {
  Router router("connection_timeout=2\n");
  ASSERT_TRUE(router.ready()) << router.process().output();
  RawClient silent(router.port());
  RawClient mid_request(router.port());
  ASSERT_TRUE(mid_request.send("GET /api/v1/echo/x HTTP/1.1\r\n"));
  RawClient idle(router.port());
  ASSERT_TRUE(idle.send(get_request("/api/v1/echo/x")));
  ASSERT_TRUE(idle.read_reply());
  // Taken after the clients were set up, when part of their 2 s may have passed already; hence a
  // lower bound of 1500 ms. It applies to the last close seen, not to each one.
  const auto start = Clock::now();
  for (RawClient* client : {&silent, &mid_request, &idle}) {
    EXPECT_TRUE(client->wait_for_close(5s));
  }
  EXPECT_GE(Clock::now() - start, 1500ms);
}

TEST(rest_api_robustness, SigtermEndsTheRouterWhateverItsClientsDo) {
  Router router;
  ASSERT_TRUE(router.ready()) << router.process().output();
  auto idle = connect_clients(router, 64);
  // A complete exchange on each connection proves that the router has accepted it and holds it
  // idle, not that it merely waits in the listen queue.
  for (auto& client : idle) {
    ASSERT_TRUE(client->send(get_request("/api/v1/echo/idle")));
    ASSERT_TRUE(client->read_reply());
  }
  RawClient trickling(router.port());
  ASSERT_TRUE(trickling.send("GET /api/v1/ec"));
  const auto start = Clock::now();
  router.process().send_signal(SIGTERM);
  // The comparison fails for another exit code as well as for an empty result.
  EXPECT_EQ(router.process().wait_for(3s), std::optional<int>(0)) << router.process().output();
  EXPECT_LT(Clock::now() - start, 3s);
  EXPECT_TRUE(trickling.wait_for_close(1s));
  for (auto& client : idle) EXPECT_TRUE(client->wait_for_close(1s));
}

TEST(rest_api_robustness, SigtermLetsARunningHandlerAnswer) {
  Router router;
  ASSERT_TRUE(router.ready()) << router.process().output();
  RawClient client(router.port());
  ASSERT_TRUE(client.send(get_request("/api/v1/sleep/1000")));
  // Without this wait the signal could arrive before the request has reached its handler, and the
  // test would not cover a running one.
  ASSERT_TRUE(router.process().wait_for_line("sleeping 1000")) << router.process().output();
  router.process().send_signal(SIGTERM);
  const auto reply = client.read_reply(5s);
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->status, 200);
  EXPECT_EQ(reply->body, R"({"slept":1000})");
  EXPECT_TRUE(has_field(*reply, "Connection: close")) << reply->head;
  EXPECT_TRUE(client.wait_for_close(1s));
  EXPECT_EQ(router.process().wait_for(3s), std::optional<int>(0)) << router.process().output();
}

TEST(rest_api_robustness, HugeHeadIsRefusedWithLittleMemory) {
  Router router;
  ASSERT_TRUE(router.ready()) << router.process().output();
  // Read after startup, so that only what the request adds is counted.
  const long before = router.peak_memory_kib();
  ASSERT_GT(before, 0);
  // Each filler line has 28 bytes, so about 37,000 of them make up the 1 MiB.
  std::string head = "GET /api/v1/echo/x HTTP/1.1\r\nHost: 127.0.0.1\r\n";
  while (head.size() < 1024 * 1024) head += "X-Filler: 0123456789abcdef\r\n";
  head += "\r\n";
  RawClient client(router.port());
  // The server may refuse, and close, before the whole head is sent.
  (void)client.send(head);
  const auto reply = client.read_reply(5s);
  ASSERT_TRUE(reply);
  // Any of the three statuses that refuse a request for its size will do.
  EXPECT_TRUE(reply->status == 431 || reply->status == 413 || reply->status == 414)
      << reply->head;
  EXPECT_TRUE(client.wait_for_close(2s));
  // The bound is 16 MiB, sixteen times the size of the head.
  EXPECT_LT(router.peak_memory_kib() - before, 16 * 1024);
}

TEST(rest_api_robustness, PipelinedRequestsAreAnsweredInOrder) {
  Router router;
  ASSERT_TRUE(router.ready()) << router.process().output();
  RawClient client(router.port());
  std::string requests;
  for (int i = 1; i <= 5; ++i) requests += get_request("/api/v1/echo/" + std::to_string(i));
  // All five go out in one send, so later requests can be waiting while the first is answered. The
  // number echoed in each body shows which request an answer belongs to.
  ASSERT_TRUE(client.send(requests));
  for (int i = 1; i <= 5; ++i) {
    const auto reply = client.read_reply();
    ASSERT_TRUE(reply) << "answer " << i;
    EXPECT_EQ(reply->status, 200);
    EXPECT_EQ(reply->body, R"({"echo":")" + std::to_string(i) + R"("})");
  }
}

TEST(rest_api_robustness, BodiesAreFramedWhateverTheMethod) {
  Router router;
  ASSERT_TRUE(router.ready()) << router.process().output();
  // A complete request used as body bytes: a server that ignored the body would go on to answer
  // it.
  const std::string hidden = get_request("/api/v1/echo/hidden");
  const std::string length = "Content-Length: " + std::to_string(hidden.size()) + "\r\n\r\n";
  // One chunk of five bytes and the empty chunk that ends the body. In the GET case the hidden
  // request follows that end, and it must stay unanswered because the connection closes.
  const std::string chunked = "Transfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n0\r\n\r\n";
  // The length 1048577 is one byte over 1 MiB and is refused on the header alone, as no body
  // follows. A GET with length 0 has no body and is served normally.
  const AnswerCase cases[] = {
      // A body where none belongs is refused, and what it holds is never read as a request.
      {"GET /api/v1/echo/a HTTP/1.1\r\nHost: h\r\n" + length + hidden, 400,
       R"({"message":"Bad Request"})", true},
      {"HEAD /api/v1/echo/a HTTP/1.1\r\nHost: h\r\n" + length + hidden, 400, "", true},
      {"OPTIONS /api/v1/echo/a HTTP/1.1\r\nHost: h\r\n" + length + hidden, 400,
       R"({"message":"Bad Request"})", true},
      {"GET /api/v1/echo/a HTTP/1.1\r\nHost: h\r\n" + chunked + hidden, 400,
       R"({"message":"Bad Request"})", true},
      {"POST /api/v1/body HTTP/1.1\r\nHost: h\r\n" + length + hidden, 200,
       R"({"length":)" + std::to_string(hidden.size()) + "}", false},
      {"POST /api/v1/body HTTP/1.1\r\nHost: h\r\n" + chunked, 200, R"({"length":5})", false},
      {"POST /api/v1/body HTTP/1.1\r\nHost: h\r\nContent-Length: 1048577\r\n\r\n", 413,
       R"({"message":"Payload Too Large"})", true},
      {"GET /api/v1/echo/a HTTP/1.1\r\nHost: h\r\nContent-Length: 0\r\n\r\n", 200,
       R"({"echo":"a"})", false},
  };
  for (const auto& c : cases) expect_answer(router, c);

  // A chunked body past the limit cannot be answered in its middle: the connection ends.
  RawClient client(router.port());
  ASSERT_TRUE(client.send("POST /api/v1/body HTTP/1.1\r\nHost: h\r\n"
                          "Transfer-Encoding: chunked\r\n\r\n"));
  // The size line is hexadecimal: 10000 stands for 65536 bytes. Sixteen chunks make exactly 1 MiB,
  // and the seventeenth goes past it.
  const std::string chunk = "10000\r\n" + std::string(0x10000, 'x') + "\r\n";
  // A failed send ends the loop early, since the router may close before the last chunk. No empty
  // chunk is sent, so the body never completes.
  for (int i = 0; i < 17 && client.send(chunk); ++i) {
  }
  EXPECT_TRUE(client.wait_for_close(5s));
}

TEST(rest_api_robustness, KeepAliveRequestsLeaveAtOnce) {
  Router router;
  ASSERT_TRUE(router.ready()) << router.process().output();
  RawClient client(router.port());
  const std::string request = get_request("/api/v1/echo/k");
  // One exchange before the clock starts keeps the setup of the connection out of the measurement.
  ASSERT_TRUE(client.send(request));
  ASSERT_TRUE(client.read_reply());
  // A delay on every request shows in each round; the best of three rounds keeps a loaded
  // machine from failing a server that answers at once.
  Clock::duration best = Clock::duration::max();
  for (int round = 0; round < 3; ++round) {
    const auto start = Clock::now();
    for (int i = 0; i < 100; ++i) {
      ASSERT_TRUE(client.send(request));
      const auto reply = client.read_reply();
      ASSERT_TRUE(reply);
      ASSERT_EQ(reply->status, 200);
    }
    best = std::min(best, Clock::now() - start);
  }
  // For 100 requests this allows 1 ms each in a plain build; a stall of 40 ms on every request
  // would add up to 4 s.
  EXPECT_LT(best, 100ms * kSlowdown);
}

// Eight clients ask at once for a handler that sleeps 1 s. Two run, two wait in the queue and are
// served afterwards, and the other four must be turned away.
TEST(rest_api_robustness, BusyWorkersAnswer503AtOnce) {
  Router router("worker_threads=2\nworker_queue_size=2\n");
  ASSERT_TRUE(router.ready()) << router.process().output();
  struct Outcome {
    int status = 0;
    Clock::duration took{};
  };
  // Sized once and not changed afterwards, so the references the threads hold stay valid. Each
  // thread writes its own element, which needs no lock.
  std::vector<Outcome> outcomes(8);
  {
    // Leaving this scope joins all the threads, so the outcomes are complete before they are
    // counted.
    std::vector<std::jthread> clients;
    for (auto& outcome : outcomes) {
      clients.emplace_back([&router, &outcome] {
        RawClient client(router.port());
        const auto start = Clock::now();
        // A client that fails here or gets no reply keeps status 0, which counts as neither ok nor
        // busy and so fails the totals.
        if (!client.send(get_request("/api/v1/sleep/1000"))) return;
        if (const auto reply = client.read_reply(10s)) outcome.status = reply->status;
        outcome.took = Clock::now() - start;
      });
    }
  }
  int ok = 0;
  int busy = 0;
  for (const auto& outcome : outcomes) {
    if (outcome.status == 200) ++ok;
    if (outcome.status == 503) {
      ++busy;
      // Less than one sleep of 1 s, so in a plain build a refusal cannot have waited for a worker
      // to come free.
      EXPECT_LT(outcome.took, 500ms * kSlowdown);
    }
  }
  EXPECT_EQ(ok, 4);
  EXPECT_EQ(busy, 4);
}

TEST(rest_api_robustness, UnknownMethodsAndMalformedLinesGetJsonAnswers) {
  Router router;
  ASSERT_TRUE(router.ready()) << router.process().output();
  const std::string tail = " HTTP/1.1\r\nHost: h\r\n\r\n";
  using namespace std::string_literals;
  const AnswerCase cases[] = {
      {"TRACE /api/v1/echo/x" + tail, 405, R"({"message":"Method Not Allowed"})", false},
      {"CONNECT /api/v1/echo/x" + tail, 405, R"({"message":"Method Not Allowed"})", false},
      {"TRACE /api/v1/nowhere" + tail, 404, R"({"message":"Not Found"})", false},
      {"FOO /api/v1/echo/x" + tail, 501, R"({"message":"Not Implemented"})", true},
      {"get /api/v1/echo/x" + tail, 501, R"({"message":"Not Implemented"})", true},
      {"GET /api/v1/echo/x\0/../y"s + tail, 400, R"({"message":"Bad Request"})", true},
      {"G\0T /api/v1/echo/x"s + tail, 400, R"({"message":"Bad Request"})", true},
      {"GET /api/v1/echo/a b" + tail, 400, R"({"message":"Bad Request"})", true},
      {"GET /api/v1/echo/a\x01" + tail, 400, R"({"message":"Bad Request"})", true},
      // An encoded NUL is decoded into the path, never cut it short.
      {"GET /api/v1/echo/a%00b" + tail, 200, R"({"echo":"a\u0000b"})", false},
  };
  for (const auto& c : cases) expect_answer(router, c);
}

}  // namespace
}  // namespace rest_api_test
