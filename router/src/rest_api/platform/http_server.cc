#include "router/src/rest_api/platform/http_server.h"

#include <httplib.h>

#include <atomic>
#include <stdexcept>
#include <thread>

namespace rest_api::platform {

namespace {

// Requests larger than this are refused before any handler sees them.
constexpr size_t kMaxRequestBody = 1024 * 1024;

class HttplibRequest : public HttpRequest {
 public:
  HttplibRequest(const httplib::Request& request, httplib::Response& response)
      : request_(request), response_(response), method_(HttpMethod::from_name(request.method)) {
    for (const auto& [name, value] : request.headers) input_headers_.add(name, value);
  }

  HttpMethod::Bitset get_method() const override { return method_; }
  const std::string& get_path() const override { return request_.path; }
  const std::string& get_target() const override { return request_.target; }
  const std::string& get_body() const override { return request_.body; }
  const HttpHeaders& get_input_headers() const override { return input_headers_; }

 protected:
  void do_send_reply(int status, const HttpHeaders& headers, std::string body) override {
    response_.status = status;
    std::string content_type = "text/plain";
    for (const auto& [name, value] : headers.fields()) {
      if (strcasecmp(name.c_str(), "Content-Type") == 0) {
        content_type = value;
      } else {
        response_.set_header(name.c_str(), value);
      }
    }
    // set_content sets the one Content-Type header.
    response_.set_content(std::move(body), content_type.c_str());
  }

 private:
  const httplib::Request& request_;
  httplib::Response& response_;
  HttpMethod::Bitset method_;
  HttpHeaders input_headers_;
};

}  // namespace

struct HttpServer::Impl {
  httplib::Server server;
  Handler handler;
  uint16_t port = 0;
  std::thread thread;
  std::atomic<bool> listen_returned{false};
};

HttpServer::HttpServer(Handler handler) : impl_(std::make_unique<Impl>()) {
  impl_->handler = std::move(handler);
  // One dispatcher for every path and method: the REST layer adds and removes its paths
  // at run time, which the server's own routes cannot do. HEAD requests reach the GET
  // route and lose their body on the way out.
  const auto dispatch = [this](const httplib::Request& request, httplib::Response& response) {
    HttplibRequest adapted(request, response);
    impl_->handler(adapted);
  };
  impl_->server.Get(".*", dispatch);
  impl_->server.Post(".*", dispatch);
  impl_->server.Put(".*", dispatch);
  impl_->server.Patch(".*", dispatch);
  impl_->server.Delete(".*", dispatch);
  impl_->server.Options(".*", dispatch);
  impl_->server.set_payload_max_length(kMaxRequestBody);
}

HttpServer::~HttpServer() { stop(); }

void HttpServer::bind(const std::string& address, uint16_t port) {
  if (port == 0) {
    const int bound = impl_->server.bind_to_any_port(address);
    if (bound <= 0) throw std::runtime_error("cannot bind " + address + " to a free port");
    impl_->port = static_cast<uint16_t>(bound);
  } else {
    if (!impl_->server.bind_to_port(address, port)) {
      throw std::runtime_error("cannot bind " + address + ":" + std::to_string(port));
    }
    impl_->port = port;
  }
}

uint16_t HttpServer::port() const { return impl_->port; }

void HttpServer::start() {
  impl_->thread = std::thread([this] {
    impl_->server.listen_after_bind();
    impl_->listen_returned = true;
  });
  // The server ignores a stop that comes before its loop runs; wait for the loop (a
  // moment: the socket is bound and listening already).
  while (!impl_->server.is_running() && !impl_->listen_returned) std::this_thread::yield();
}

void HttpServer::stop() {
  if (!impl_->thread.joinable()) return;
  impl_->server.stop();
  impl_->thread.join();
}

}  // namespace rest_api::platform
