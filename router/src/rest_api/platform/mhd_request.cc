/*
 * Carries one request from the I/O thread to a worker and its answer back. take_head() and
 * append_body() fill in the request; run() calls the handler, whose reply is merely stored in the
 * answer fields; finish() marks the request answered and resumes the connection. queue_answer()
 * then builds the library's response from those fields on the I/O thread. refuse() fills the same
 * fields for the server's own errors, without going through send_reply().
 */
#include "router/src/rest_api/platform/mhd_request.h"

#include <strings.h>

#include "router/harness/logging.h"
#include "router/src/rest_api/platform/request_line.h"

namespace rest_api::platform {

namespace {

constexpr const char* kLogDomain = "rest_api";

std::string json_message(std::string_view message) {
  // The server's own messages are constants without quotes or backslashes.
  return "{\"message\":\"" + std::string(message) + "\"}";
}

MHD_Result add_header(void* headers, MHD_ValueKind /*kind*/, const char* key, size_t key_size,
                      const char* value, size_t value_size) {
  // A header without a value is kept with an empty one. Returning MHD_YES makes the library go on
  // to the next header.
  static_cast<HttpHeaders*>(headers)->add(std::string(key, key_size),
                                          value == nullptr ? std::string()
                                                           : std::string(value, value_size));
  return MHD_YES;
}

}  // namespace

MhdRequest::MhdRequest(MHD_Connection* connection, ConnectionState* connection_state,
                       const HttpServer::Handler& handler)
    : connection_(connection), connection_state_(connection_state), handler_(handler) {}

void MhdRequest::take_head(HttpMethod::Bitset method, const std::string& raw_target) {
  method_ = method;
  target_ = raw_target;
  path_ = decode_path(raw_target);
  MHD_get_connection_values_n(connection_, MHD_HEADER_KIND, add_header, &input_headers_);
}

bool MhdRequest::append_body(const char* data, size_t size, size_t limit) {
  // Subtracting avoids the overflow that adding a huge size could cause, and cannot wrap while the
  // same limit is passed each time. With a limit of 100 and 90 bytes held, 10 more fit; 11 are
  // refused and nothing is appended.
  if (size > limit - body_.size()) return false;
  body_.append(data, size);
  return true;
}

void MhdRequest::refuse(int status, std::string_view message, bool close) {
  answer_status_ = status;
  // Starts from an empty list, so that no header of an answer being replaced is left.
  answer_headers_ = HttpHeaders();
  answer_headers_.add("Content-Type", "application/json");
  answer_body_ = json_message(message);
  answer_closes_ = close;
}

void MhdRequest::do_send_reply(int status, const HttpHeaders& headers, std::string body) {
  answer_status_ = status;
  answer_headers_ = headers;
  answer_body_ = std::move(body);
}

void MhdRequest::answer_from_worker(int status, std::string_view message) noexcept {
  if (is_sent()) return;
  get_output_headers().add("Content-Type", "application/json");
  send_reply(status, json_message(message));
}

void MhdRequest::run() noexcept {
  // A worker thread's entry for this request: whatever the handler throws is reported
  // and answered here, as nothing above it could.
  try {
    handler_(*this);
  } catch (const std::exception& e) {
    quarn_harness::logging::log_error(kLogDomain, "request for %s failed: %s", path_.c_str(),
                                      e.what());
  } catch (...) {
    quarn_harness::logging::log_error(kLogDomain, "request for %s failed: unexpected exception",
                                      path_.c_str());
  }
  // A handler that threw after replying keeps its reply; one that threw before, or returned
  // without replying, gets the 500.
  if (!is_sent()) {
    quarn_harness::logging::log_error(kLogDomain, "request for %s got no reply", path_.c_str());
    answer_from_worker(500, "Internal Server Error");
  }
}

void MhdRequest::finish() noexcept {
  // The release makes the stored answer visible to on_request(), and it precedes the resume
  // because the I/O thread may look at the stage at once.
  stage.store(Stage::kAnswered, std::memory_order_release);
  // Must stay last: once resumed, the request may be answered and deleted by the I/O thread, so no
  // member may be used afterwards.
  MHD_resume_connection(connection_);
}

void MhdRequest::drop() noexcept {
  // Answers a request without running its handler; the fields are filled before the stage hands
  // them over.
  refuse(503, "Service Unavailable", true);
  stage.store(Stage::kAnswered, std::memory_order_release);
  MHD_resume_connection(connection_);
}

MHD_Response* MhdRequest::build_response(bool close) const {
  MHD_Response* response = MHD_create_response_from_buffer(
      answer_body_.size(), const_cast<char*>(answer_body_.data()), MHD_RESPMEM_MUST_COPY);
  if (response == nullptr) return nullptr;
  bool typed = false;
  bool accepted = true;
  for (const auto& [name, value] : answer_headers_.fields()) {
    typed = typed || strcasecmp(name.c_str(), "Content-Type") == 0;
    // After the first refused header no more are added, and the whole response is given up below.
    accepted = accepted && MHD_add_response_header(response, name.c_str(), value.c_str()) == MHD_YES;
  }
  if (!typed) {
    accepted = accepted && MHD_add_response_header(response, "Content-Type", "text/plain") == MHD_YES;
  }
  if (close || answer_closes_) {
    accepted = accepted && MHD_add_response_header(response, "Connection", "close") == MHD_YES;
  }
  if (!accepted) {
    MHD_destroy_response(response);
    return nullptr;
  }
  return response;
}

MHD_Result MhdRequest::queue_answer(bool close) {
  MHD_Response* response = build_response(close);
  if (response == nullptr) {
    // A header name or value the library refuses (a line break, say) must not reach the
    // wire in any form.
    quarn_harness::logging::log_error(kLogDomain, "reply to %s has a malformed header",
                                      path_.c_str());
    // The replacement has only fixed headers and text, so it cannot fail for the same reason. If
    // no response can be built even so, MHD_NO makes the library close the connection.
    refuse(500, "Internal Server Error", answer_closes_);
    response = build_response(close);
    if (response == nullptr) return MHD_NO;
  }
  const MHD_Result queued =
      MHD_queue_response(connection_, static_cast<unsigned int>(answer_status_), response);
  // Gives up only this function's reference; a queued response is kept by the library until it has
  // been sent.
  MHD_destroy_response(response);
  return queued;
}

}  // namespace rest_api::platform
