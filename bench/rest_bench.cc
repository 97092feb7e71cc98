// The REST layer's cost per request: a resource with a fixed small JSON body through the
// whole layer (I/O thread, worker hand-off, dispatcher, a registered handler), against a
// bare libmicrohttpd daemon with the same I/O thread answering the same body from its own
// callback: the floor under the layer. Keep-alive clients on 127.0.0.1, one and eight.

#include <arpa/inet.h>
#include <microhttpd.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>

#include "bench/bench_goal.h"
#include "router/harness/config.h"
#include "router/harness/loader.h"
#include "router/harness/logging.h"
#include "router/src/rest_api/rest_api_component.h"
#include "router/src/rest_api/rest_api_handler.h"

namespace {

constexpr std::string_view kBody = R"({"status":"ok","value":42})";
constexpr std::string_view kRequest =
    "GET /api/v1/bench HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";

class FixedHandler : public RestApiHandler {
 public:
  FixedHandler() : RestApiHandler("", HttpMethod::Get) {}
  bool on_handle_request(HttpRequest& request, const std::string& /*base_path*/,
                         const std::vector<std::string>& /*matches*/) override {
    request.get_output_headers().add("Content-Type", "application/json");
    request.send_reply(200, std::string(kBody));
    return true;
  }
};

// The rest_api plugin run by the loader, as the router runs it.
class OurServer {
 public:
  OurServer()
      : loader_(quarn_harness::Config::from_text("[rest_api]\n[http_server]\nport=0\n"),
                QUARN_PLUGIN_FOLDER) {
    quarn_harness::LogCapture capture;
    loader_.load();
    loader_.init();
    loader_.start();
    loader_.wait_until_ready();
    for (const auto& record : capture.records()) {
      if (record.message.starts_with("listening on")) {
        port_ = static_cast<uint16_t>(std::atoi(record.message.c_str() + record.message.rfind(':') + 1));
      }
    }
    RestApiComponent::get_instance().add_path("^/bench$", std::make_unique<FixedHandler>());
  }
  ~OurServer() { loader_.shutdown(); }
  [[nodiscard]] uint16_t port() const { return port_; }

 private:
  quarn_harness::Loader loader_;
  uint16_t port_ = 0;
};

// The same answer straight from the I/O thread.
class BareServer {
 public:
  BareServer() {
    daemon_ = MHD_start_daemon(MHD_USE_EPOLL_INTERNAL_THREAD, 0, nullptr, nullptr, &answer,
                               nullptr, MHD_OPTION_END);
    if (daemon_ == nullptr) throw std::runtime_error("cannot start the bare daemon");
    port_ = MHD_get_daemon_info(daemon_, MHD_DAEMON_INFO_BIND_PORT)->port;
  }
  ~BareServer() { MHD_stop_daemon(daemon_); }
  [[nodiscard]] uint16_t port() const { return port_; }

 private:
  static MHD_Result answer(void* /*cls*/, MHD_Connection* connection, const char* /*url*/,
                           const char* /*method*/, const char* /*version*/,
                           const char* /*upload_data*/, size_t* upload_data_size,
                           void** request) {
    if (*request == nullptr) {
      *request = connection;  // the first call only announces the request
      return MHD_YES;
    }
    if (*upload_data_size != 0) {
      *upload_data_size = 0;
      return MHD_YES;
    }
    MHD_Response* response = MHD_create_response_from_buffer(
        kBody.size(), const_cast<char*>(kBody.data()), MHD_RESPMEM_PERSISTENT);
    MHD_add_response_header(response, "Content-Type", "application/json");
    const MHD_Result queued = MHD_queue_response(connection, 200, response);
    MHD_destroy_response(response);
    return queued;
  }

  MHD_Daemon* daemon_ = nullptr;
  uint16_t port_ = 0;
};

// One keep-alive connection that sends a request and reads its answer at a time.
class Client {
 public:
  explicit Client(uint16_t port) : fd_(socket(AF_INET, SOCK_STREAM, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
      throw std::runtime_error("cannot connect");
    }
    const int on = 1;
    setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  }
  ~Client() { close(fd_); }

  // False when the answer is not a whole 200 with the body.
  bool round_trip() {
    if (send(fd_, kRequest.data(), kRequest.size(), MSG_NOSIGNAL) !=
        static_cast<ssize_t>(kRequest.size())) {
      return false;
    }
    size_t got = 0;
    for (;;) {
      const ssize_t n = recv(fd_, buffer_ + got, sizeof buffer_ - got - 1, 0);
      if (n <= 0) return false;
      got += static_cast<size_t>(n);
      buffer_[got] = '\0';
      const char* end = std::strstr(buffer_, "\r\n\r\n");
      if (end != nullptr && got >= static_cast<size_t>(end + 4 - buffer_) + kBody.size()) {
        return std::strncmp(buffer_, "HTTP/1.1 200", 12) == 0;
      }
    }
  }

 private:
  int fd_;
  char buffer_[4096];
};

std::unique_ptr<OurServer> g_ours;
std::unique_ptr<BareServer> g_bare;

void requests(benchmark::State& state, uint16_t port) {
  Client client(port);
  for (auto _ : state) {
    if (!client.round_trip()) {
      state.SkipWithError("request failed");
      break;
    }
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_rest_1_ours(benchmark::State& state) { requests(state, g_ours->port()); }
void BM_rest_1_peer(benchmark::State& state) { requests(state, g_bare->port()); }
void BM_rest_8_ours(benchmark::State& state) { requests(state, g_ours->port()); }
void BM_rest_8_peer(benchmark::State& state) { requests(state, g_bare->port()); }
BENCHMARK(BM_rest_1_ours)->UseRealTime();
BENCHMARK(BM_rest_1_peer)->UseRealTime();
BENCHMARK(BM_rest_8_ours)->Threads(8)->UseRealTime();
BENCHMARK(BM_rest_8_peer)->Threads(8)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  quarn_harness::set_stderr_log_level(quarn_harness::LogLevel::kWarning);
  g_ours = std::make_unique<OurServer>();
  g_bare = std::make_unique<BareServer>();
  quarn_bench::add_goal("rest_1", 1.25, ">= 0.8x the bare daemon's requests/s");
  quarn_bench::add_goal("rest_8", 1.25, ">= 0.8x the bare daemon's requests/s");
  const int status = quarn_bench::run_benchmarks(argc, argv);
  g_bare.reset();
  g_ours.reset();
  return status;
}
