/*
 * Runs libmicrohttpd's I/O threads in front of a pool of workers. begin() checks a new request's
 * head, repeated on_request() calls gather its body, and hand_off() suspends the connection and
 * submits the request to a worker; once the request is marked answered and the connection resumed,
 * on_request() runs again and queues the answer. The request's atomic stage says whose turn it is.
 * The mutex guards the connections, the count of requests being served and the stop flag, from
 * which stop() decides what to cut off and what to wait for. bind() has to come before start().
 */
#include "router/src/rest_api/platform/http_server.h"

#include <microhttpd.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <charconv>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <unordered_set>

#include "router/harness/logging.h"
#include "router/src/rest_api/platform/listen_socket.h"
#include "router/src/rest_api/platform/mhd_request.h"
#include "router/src/rest_api/platform/request_line.h"
#include "router/src/rest_api/platform/worker_pool.h"

namespace rest_api::platform {

namespace {

constexpr const char* kLogDomain = "rest_api";

// The library parses the request line in place and hands out pointers into it, each piece
// ended by a NUL where a blank stood. A NUL byte sent inside the line ends a piece early
// and hides what follows it, so the pieces no longer meet: the line is refused.
bool pieces_meet(const char* method, const char* url, const char* version,
                 const ConnectionState& state) {
  if (state.raw_target_begin != url) return false;
  // In "GET /a HTTP/1.1" the method ends at offset 3, the target spans 4 to 6 and the version
  // begins at 7, so the pieces meet. In "G\0T /a" the method seems to end at offset 1, and the
  // loop finds 'T' where only blanks may stand.
  const char* gap = method + std::strlen(method);
  if (gap >= url || *gap != '\0') return false;
  while (++gap < url) {
    if (*gap != ' ') return false;
  }
  // The end is that of the target as sent, because decoding in place may have shortened the text
  // at url.
  return *version == '\0' || state.raw_target_end + 1 == version;
}

// The body's framing, as the head declares it: its length, or nothing for a chunked body.
struct BodyFraming {
  bool present = false;
  std::optional<uint64_t> length;
};

std::optional<BodyFraming> body_framing(MHD_Connection* connection) {
  BodyFraming framing;
  // With a Transfer-Encoding the length stays unknown and Content-Length is not looked at; the
  // limit is then applied by append_body() as the data arrives.
  if (MHD_lookup_connection_value(connection, MHD_HEADER_KIND, "Transfer-Encoding") != nullptr) {
    framing.present = true;
    return framing;
  }
  const char* length = MHD_lookup_connection_value(connection, MHD_HEADER_KIND, "Content-Length");
  if (length == nullptr) return framing;
  uint64_t value = 0;
  const char* end = length + std::strlen(length);
  const auto [ptr, ec] = std::from_chars(length, end, value);
  // ec catches an empty value and one that does not fit 64 bits; ptr != end catches trailing text,
  // as in "12a", where parsing stops after 12. Nothing returned means malformed, unlike a framing
  // that is not present.
  if (ec != std::errc{} || ptr != end) return std::nullopt;
  // A declared length of 0 counts as no body, so a GET that sends "Content-Length: 0" is not
  // refused.
  framing.present = value != 0;
  framing.length = value;
  return framing;
}

}  // namespace

struct HttpServer::Impl {
  Handler handler;
  HttpServerSettings settings;
  ListenSocket listen_socket;
  uint16_t port = 0;
  MHD_Daemon* daemon = nullptr;
  std::unique_ptr<WorkerPool> workers;

  std::mutex mutex;
  std::condition_variable served;
  // Borrowed pointers: on_connection() creates each state when its connection starts and deletes
  // it when it closes.
  std::unordered_set<ConnectionState*> connections;  // guarded by mutex
  // Requests handed to a worker and not yet completed, which includes the sending of their
  // answers; stop() waits for 0.
  size_t serving = 0;                                 // guarded by mutex
  bool stopping = false;                              // guarded by mutex

  MHD_Result on_request(MHD_Connection* connection, const char* url, const char* method,
                        const char* version, const char* upload_data, size_t* upload_data_size,
                        void** request_slot);
  MHD_Result begin(MhdRequest& request, const char* url, const char* method, const char* version);
  MHD_Result hand_off(MhdRequest& request, MHD_Connection* connection);
  MHD_Result refuse(MhdRequest& request, int status, const char* message, bool close);
  void on_completed(MhdRequest* request);
  bool is_stopping() {
    std::lock_guard lock(mutex);
    return stopping;
  }
  void on_connection(MHD_Connection* connection, void** socket_context,
                     MHD_ConnectionNotificationCode code);

  static MHD_Result request_trampoline(void* self, MHD_Connection* connection, const char* url,
                                       const char* method, const char* version,
                                       const char* upload_data, size_t* upload_data_size,
                                       void** request_slot) {
    return static_cast<Impl*>(self)->on_request(connection, url, method, version, upload_data,
                                                upload_data_size, request_slot);
  }
  static void completed_trampoline(void* self, MHD_Connection* /*connection*/,
                                   void** request_slot, MHD_RequestTerminationCode /*code*/) {
    static_cast<Impl*>(self)->on_completed(static_cast<MhdRequest*>(*request_slot));
    *request_slot = nullptr;
  }
  static void connection_trampoline(void* self, MHD_Connection* connection, void** socket_context,
                                    MHD_ConnectionNotificationCode code) {
    static_cast<Impl*>(self)->on_connection(connection, socket_context, code);
  }
  static void* target_trampoline(void* /*self*/, const char* uri, MHD_Connection* connection) {
    // Called with the target as sent, before the library decodes it in place.
    auto* state = static_cast<ConnectionState*>(
        MHD_get_connection_info(connection, MHD_CONNECTION_INFO_SOCKET_CONTEXT)->socket_context);
    // The text is copied before decoding changes it; the two pointers keep the place it had in the
    // library's buffer, for pieces_meet().
    state->raw_target = uri;
    state->raw_target_begin = uri;
    state->raw_target_end = uri + state->raw_target.size();
    return nullptr;
  }
  static void log_trampoline(void* /*self*/, const char* format, va_list args) {
    // The library reports clients' faults here: useful when looking into one, noise else.
    quarn_harness::log_message(quarn_harness::LogLevel::kDebug, kLogDomain, format, args);
  }
};

// The library calls this several times for one request: first with an empty slot, when only the
// head has been read, then with each piece of the body, then with a size of 0 at its end, and
// again after the connection is resumed.
MHD_Result HttpServer::Impl::on_request(MHD_Connection* connection, const char* url,
                                        const char* method, const char* version,
                                        const char* upload_data, size_t* upload_data_size,
                                        void** request_slot) {
  auto* request = static_cast<MhdRequest*>(*request_slot);
  if (request == nullptr) {
    auto* state = static_cast<ConnectionState*>(
        MHD_get_connection_info(connection, MHD_CONNECTION_INFO_SOCKET_CONTEXT)->socket_context);
    // Put into the slot before begin() runs, so that on_completed() frees the request even if
    // begin() refuses it.
    request = new MhdRequest(connection, state, handler);
    *request_slot = request;
    return begin(*request, url, method, version);
  }
  // The acquire pairs with the release in finish() and drop(): whoever sees kAnswered here also
  // sees the answer fields written before it.
  switch (request->stage.load(std::memory_order_acquire)) {
    case MhdRequest::Stage::kReceiving:
      if (*upload_data_size == 0) return hand_off(*request, connection);
      if (!request->append_body(upload_data, *upload_data_size, settings.max_body_size)) {
        // A chunked body past the limit: no answer can be queued in the middle of a body.
        quarn_harness::logging::log_debug(kLogDomain, "body over %u bytes, connection closed",
                                          settings.max_body_size);
        return MHD_NO;
      }
      *upload_data_size = 0;
      // The size of 0 tells the library that the whole piece was taken; any rest would be offered
      // again.
      return MHD_YES;
    case MhdRequest::Stage::kWithWorker:
      // The request is still the worker's, so nothing but its stage is read and no answer is
      // queued.
      return MHD_YES;
    case MhdRequest::Stage::kAnswered:
      break;
  }
  // Asked only now, so that an answer finished while stop() is running also closes its connection.
  return request->queue_answer(is_stopping());
}

MHD_Result HttpServer::Impl::begin(MhdRequest& request, const char* url, const char* method,
                                   const char* version) {
  const ConnectionState& state = *request.connection_state();
  // The checks go from the request line to the body, and the first fault decides the status: a bad
  // target gives 400 even when the method is unknown as well.
  if (!pieces_meet(method, url, version, state) || !is_acceptable_target(state.raw_target)) {
    return refuse(request, 400, "Bad Request", true);
  }
  const HttpMethod::Bitset bit = HttpMethod::from_name(method);
  // A method without a bit that is_other_http_method() accepts goes on to the handler, with 0 as
  // its method.
  if (bit == 0 && !is_other_http_method(method)) {
    return refuse(request, 501, "Not Implemented", true);
  }
  // Whatever the method, the body is framed and read as the head says (the library does
  // that); only a body that no resource can take is refused before it is read.
  const auto framing = body_framing(request.connection());
  if (!framing) return refuse(request, 400, "Bad Request", true);
  if (framing->present && (bit & (HttpMethod::Get | HttpMethod::Head | HttpMethod::Options)) != 0) {
    return refuse(request, 400, "Bad Request", true);
  }
  // A body of exactly the limit passes. A chunked one has no length to compare here.
  if (framing->length && *framing->length > settings.max_body_size) {
    return refuse(request, 413, "Payload Too Large", true);
  }
  request.take_head(bit, state.raw_target);
  return MHD_YES;
}

MHD_Result HttpServer::Impl::refuse(MhdRequest& request, int status, const char* message,
                                    bool close) {
  request.refuse(status, message, close);
  return request.queue_answer(close);
}

MHD_Result HttpServer::Impl::hand_off(MhdRequest& request, MHD_Connection* connection) {
  bool closing = false;
  bool reserved = false;
  {
    std::lock_guard lock(mutex);
    closing = stopping;
    // The stop flag is tested and the request counted under one lock: either stop() finds the
    // request in serving and waits for it, or the request finds stopping set and gets a 503.
    reserved = !closing && workers->try_reserve();
    if (reserved) {
      // This flag keeps stop() from shutting the socket down before the answer is out;
      // counted_as_serving tells on_completed() to take the count back, which a refused request
      // must not do.
      request.connection_state()->serving = true;
      request.counted_as_serving = true;
      ++serving;
    }
  }
  // Every worker busy and the queue full: the client hears so at once.
  if (!reserved) return refuse(request, 503, "Service Unavailable", closing);
  // Stage and suspension come before submit(), because a worker may finish at once: its kAnswered
  // would otherwise be overwritten, or its resume would come before the suspension.
  request.stage.store(MhdRequest::Stage::kWithWorker, std::memory_order_relaxed);
  MHD_suspend_connection(connection);
  workers->submit(&request);
  return MHD_YES;
}

void HttpServer::Impl::on_completed(MhdRequest* request) {
  // The slot is still empty if the request ended before on_request() first ran.
  if (request == nullptr) return;
  if (request->counted_as_serving) {
    std::lock_guard lock(mutex);
    request->connection_state()->serving = false;
    if (--serving == 0) served.notify_all();
  }
  delete request;
}

void HttpServer::Impl::on_connection(MHD_Connection* connection, void** socket_context,
                                     MHD_ConnectionNotificationCode code) {
  if (code == MHD_CONNECTION_NOTIFY_STARTED) {
    auto* state = new ConnectionState;
    state->fd = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CONNECTION_FD)->connect_fd;
    const int on = 1;
    // Small answers leave at once instead of waiting for the client's acknowledgement.
    setsockopt(state->fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    *socket_context = state;
    std::lock_guard lock(mutex);
    connections.insert(state);
    // A connection accepted just before the listening socket was quiesced may be reported after
    // stop() has gone through the set, so it is shut down here.
    if (stopping) shutdown(state->fd, SHUT_RDWR);
    return;
  }
  auto* state = static_cast<ConnectionState*>(*socket_context);
  if (state == nullptr) return;
  {
    std::lock_guard lock(mutex);
    // Removed under the lock before it is deleted, so that stop() cannot come upon a freed state.
    connections.erase(state);
  }
  delete state;
  *socket_context = nullptr;
}

HttpServer::HttpServer(Handler handler, HttpServerSettings settings)
    : impl_(std::make_unique<Impl>()) {
  impl_->handler = std::move(handler);
  impl_->settings = settings;
}

HttpServer::~HttpServer() { stop(); }

void HttpServer::bind(const std::string& address, uint16_t port) {
  impl_->listen_socket = ListenSocket(address, port);
  impl_->port = impl_->listen_socket.port();
}

uint16_t HttpServer::port() const { return impl_->port; }

void HttpServer::start() {
  Impl& impl = *impl_;
  // release() leaves fd() at -1, so this also catches a second start() after stop() has cleared
  // daemon.
  if (impl.daemon != nullptr || impl.listen_socket.fd() < 0) {
    throw std::runtime_error("the HTTP server starts once, after bind");
  }
  const HttpServerSettings& s = impl.settings;
  // The pool exists before the daemon, since requests can arrive as soon as the I/O threads run.
  impl.workers = std::make_unique<WorkerPool>(s.worker_threads, s.worker_queue_size);
  // hand_off() depends on MHD_ALLOW_SUSPEND_RESUME; MHD_USE_ITC lets a resume from another thread
  // wake the polling one.
  const unsigned int flags = MHD_USE_EPOLL_INTERNAL_THREAD | MHD_USE_ITC |
                             MHD_ALLOW_SUSPEND_RESUME | MHD_USE_ERROR_LOG;
  // The options are variadic, so the casts give each value the type the library reads. One I/O
  // thread is passed as a pool size of 0, which means a single thread without a pool; 4 stays 4.
  impl.daemon = MHD_start_daemon(
      flags, 0, nullptr, nullptr, &Impl::request_trampoline, &impl,
      MHD_OPTION_EXTERNAL_LOGGER, &Impl::log_trampoline, &impl,
      MHD_OPTION_LISTEN_SOCKET, impl.listen_socket.fd(),
      MHD_OPTION_THREAD_POOL_SIZE, static_cast<unsigned int>(s.io_threads > 1 ? s.io_threads : 0),
      MHD_OPTION_CONNECTION_LIMIT, static_cast<unsigned int>(s.max_connections),
      MHD_OPTION_CONNECTION_TIMEOUT, static_cast<unsigned int>(s.connection_timeout_seconds),
      MHD_OPTION_CONNECTION_MEMORY_LIMIT, static_cast<size_t>(s.max_header_size),
      MHD_OPTION_NOTIFY_COMPLETED, &Impl::completed_trampoline, &impl,
      MHD_OPTION_NOTIFY_CONNECTION, &Impl::connection_trampoline, &impl,
      MHD_OPTION_URI_LOG_CALLBACK, &Impl::target_trampoline, &impl, MHD_OPTION_END);
  if (impl.daemon == nullptr) {
    // stop() returns early while daemon is null, so the workers have to be stopped here.
    impl.workers->stop();
    throw std::runtime_error("cannot start the HTTP server's threads");
  }
  // The daemon owns the socket now, until it gives it back when quiesced.
  (void)impl.listen_socket.release();
}

void HttpServer::stop() {
  Impl& impl = *impl_;
  // Covers a server that never started and a second call, such as the destructor's after an
  // explicit stop().
  if (impl.daemon == nullptr) return;
  // From here on no connection is accepted, and the listening socket is this function's to close.
  const MHD_socket listening = MHD_quiesce_daemon(impl.daemon);
  {
    std::lock_guard lock(impl.mutex);
    impl.stopping = true;
    // Idle, mid-request and trickling connections: the I/O threads see them end at once.
    for (ConnectionState* state : impl.connections) {
      if (!state->serving) shutdown(state->fd, SHUT_RDWR);
    }
  }
  // Called without the mutex, which the I/O threads need in is_stopping() and on_completed() while
  // answers go out.
  impl.workers->stop();
  {
    // Bounded by the handlers' own limits and, for sending, by the connection timeout.
    std::unique_lock lock(impl.mutex);
    // The I/O threads must still run here to send the last answers; stopping the daemon earlier
    // would cut those off and find connections still suspended.
    impl.served.wait(lock, [&impl] { return impl.serving == 0; });
  }
  MHD_stop_daemon(impl.daemon);
  impl.daemon = nullptr;
  // Closed only after the daemon has ended, as its threads may refer to the socket until then.
  if (listening != MHD_INVALID_SOCKET) close(listening);
}

}  // namespace rest_api::platform
