/*
 * Answers requests for the resolver memo's current settings with a JSON object, after refusing
 * those that carry parameters.
 */
#include "router/src/rest_resolver_memo/src/rest_resolver_memo_config.h"

#include <rapidjson/document.h>

#include "router/src/resolver_memo/src/resolver_memo_component.h"
#include "router/src/rest_api/rest_api_utils.h"

// The optional slash admits both /resolver_memo/config and /resolver_memo/config/, and the anchors
// keep longer paths out.
const std::string RestResolverMemoConfig::path_regex = "^/resolver_memo/config/?$";

bool RestResolverMemoConfig::on_handle_request(HttpRequest& request,
                                               const std::string& /*base_path*/,
                                               const std::vector<std::string>& /*path_matches*/) {
  if (!ensure_no_params(request)) return true;
  // Fetched once and held, so that all the members below come from the same call.
  const ResolverMemoConfig config = ResolverMemoComponent::get_instance().get_configuration();
  request.get_output_headers().add("Content-Type", "application/json");

  rapidjson::Document document;
  auto& allocator = document.GetAllocator();
  document.SetObject();
  document.AddMember("enabled", config.enabled, allocator);
  document.AddMember("maxEntries", config.max_entries, allocator);
  document.AddMember("ttlSuccessSeconds", config.ttl_success, allocator);
  document.AddMember("ttlNegativeSeconds", config.ttl_negative, allocator);
  document.AddMember("jitterRatio", config.jitter_ratio, allocator);
  send_json_document(request, 200, document);
  return true;
}
