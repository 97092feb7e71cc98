/*
 * Builds JSON replies in memory and sends them through the request. Documents and plain messages
 * both end in send_json_text, which settles the content type. Since nothing goes out until the
 * text is complete, a document that fails halfway can still be replaced by a 500 message.
 */
#include "router/src/rest_api/rest_api_utils.h"

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "router/harness/logging.h"

namespace {

using ValidatingWriter =
    rapidjson::Writer<rapidjson::StringBuffer, rapidjson::UTF8<>, rapidjson::UTF8<>,
                      rapidjson::CrtAllocator, rapidjson::kWriteValidateEncodingFlag>;

void send_json_text(HttpRequest& request, int status, std::string text) {
  if (!request.get_output_headers().find("Content-Type")) {
    request.get_output_headers().add("Content-Type", "application/json");
  }
  request.send_reply(status, std::move(text));
}

}  // namespace

bool ensure_no_params(HttpRequest& request) {
  // Searches the target because it still has the query: "/a?" is refused just like "/a?x=1".
  if (request.get_target().find('?') == std::string::npos) return true;
  send_json_message(request, 400, "Unsupported parameter");
  return false;
}

void send_json_document(HttpRequest& request, int status, const rapidjson::Document& document) {
  rapidjson::StringBuffer buffer;
  ValidatingWriter writer(buffer);
  // Accept gives up at the first invalid UTF-8 sequence; the part already in the buffer is
  // discarded.
  if (!document.Accept(writer)) {
    quarn_harness::logging::log_error("rest_api", "reply to %s is not valid UTF-8",
                                      request.get_path().c_str());
    send_json_message(request, 500, "Internal Server Error");
    return;
  }
  send_json_text(request, status, std::string(buffer.GetString(), buffer.GetSize()));
}

void send_json_message(HttpRequest& request, int status, std::string_view message) {
  rapidjson::StringBuffer buffer;
  // This writer escapes quotes and control characters but does not check the encoding, so callers
  // have to pass valid UTF-8.
  rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
  writer.StartObject();
  writer.Key("message");
  writer.String(message.data(), static_cast<rapidjson::SizeType>(message.size()));
  writer.EndObject();
  send_json_text(request, status, std::string(buffer.GetString(), buffer.GetSize()));
}
