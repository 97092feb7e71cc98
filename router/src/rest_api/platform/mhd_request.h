// One request of a connection of the HTTP server, from its head to its answer, over the
// I/O library: it is read on an I/O thread, handed to a worker, answered there, and its
// answer queued back on the I/O thread once the connection is resumed.

#ifndef ROUTER_SRC_REST_API_PLATFORM_MHD_REQUEST_H_
#define ROUTER_SRC_REST_API_PLATFORM_MHD_REQUEST_H_

#include <microhttpd.h>

#include <atomic>
#include <string>
#include <string_view>

#include "router/src/rest_api/http_request.h"
#include "router/src/rest_api/platform/http_server.h"
#include "router/src/rest_api/platform/worker_pool.h"

namespace rest_api::platform {

// What the server keeps of one TCP connection, from its accept to its close.
struct ConnectionState {
  int fd = -1;
  bool serving = false;  // a request of it is with a worker, or its answer is on the way
  // The current request's target as sent, and where it began and ended in the library's
  // buffer when the request line was read.
  std::string raw_target;
  const char* raw_target_begin = nullptr;
  const char* raw_target_end = nullptr;
};

class MhdRequest final : public HttpRequest, public WorkerJob {
 public:
  enum class Stage {
    kReceiving,   // head and body come in on the I/O thread
    kWithWorker,  // the connection is suspended while a worker answers
    kAnswered,    // the answer waits to be queued on the I/O thread
  };

  MhdRequest(MHD_Connection* connection, ConnectionState* connection_state,
             const HttpServer::Handler& handler);

  HttpMethod::Bitset get_method() const override { return method_; }
  const std::string& get_path() const override { return path_; }
  const std::string& get_target() const override { return target_; }
  const std::string& get_body() const override { return body_; }
  const HttpHeaders& get_input_headers() const override { return input_headers_; }

  // I/O thread, first call: takes the method, the target and the header fields.
  void take_head(HttpMethod::Bitset method, const std::string& raw_target);
  // I/O thread: false, keeping nothing more, once the body would pass `limit`.
  bool append_body(const char* data, size_t size, size_t limit);
  // I/O thread: answers {"message": message} without a handler.
  void refuse(int status, std::string_view message, bool close);
  // I/O thread: queues the answer; `close` ends the connection after it.
  MHD_Result queue_answer(bool close);

  void run() noexcept override;     // the handler
  void finish() noexcept override;  // resumes the connection with the handler's answer
  void drop() noexcept override;    // resumes the connection with 503

  MHD_Connection* connection() const { return connection_; }
  ConnectionState* connection_state() const { return connection_state_; }
  std::atomic<Stage> stage{Stage::kReceiving};
  bool counted_as_serving = false;  // I/O thread only

 protected:
  void do_send_reply(int status, const HttpHeaders& headers, std::string body) override;

 private:
  [[nodiscard]] MHD_Response* build_response(bool close) const;
  void answer_from_worker(int status, std::string_view message) noexcept;

  MHD_Connection* const connection_;
  ConnectionState* const connection_state_;
  const HttpServer::Handler& handler_;

  HttpMethod::Bitset method_ = 0;
  std::string path_;
  std::string target_;
  std::string body_;
  HttpHeaders input_headers_;

  int answer_status_ = 500;
  HttpHeaders answer_headers_;
  std::string answer_body_;
  bool answer_closes_ = false;
};

}  // namespace rest_api::platform

#endif  // ROUTER_SRC_REST_API_PLATFORM_MHD_REQUEST_H_
