// Reply helpers for REST handlers.

#ifndef ROUTER_SRC_REST_API_REST_API_UTILS_H_
#define ROUTER_SRC_REST_API_REST_API_UTILS_H_

#include <rapidjson/document.h>

#include <string_view>

#include "router/src/rest_api/http_request.h"
#include "router/src/rest_api/rest_api_export.h"

// False, after answering 400, when the request's target carries a query (even an empty
// one); the resources of this layer take no parameters.
REST_API_EXPORT bool ensure_no_params(HttpRequest& request);

// Sends the document as compact JSON (Content-Type application/json unless the handler
// set one). A document that holds text that is not valid UTF-8 is not sent: the request
// gets 500 instead.
REST_API_EXPORT void send_json_document(HttpRequest& request, int status,
                                        const rapidjson::Document& document);

// Sends {"message": <message>}.
REST_API_EXPORT void send_json_message(HttpRequest& request, int status, std::string_view message);

#endif  // ROUTER_SRC_REST_API_REST_API_UTILS_H_
