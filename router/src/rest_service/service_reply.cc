/*
 * Builds the error body through the JSON dumper, so that quotes in a message do not break the
 * text.
 */
#include "router/src/rest_service/service_reply.h"

#include "utils/utils_json.h"

namespace rest_service {

ServiceReply error_reply(int status, std::string_view message) {
  shcore::JSON_dumper dumper;
  dumper.start_object();
  dumper.append_string("status", "error");
  dumper.append_string("message", message);
  dumper.end_object();
  return {status, dumper.str()};
}

}  // namespace rest_service
