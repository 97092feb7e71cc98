/*
 * Answers the status request with the cache's counters as one JSON object. The counters are
 * fetched from the component one by one, not as a single snapshot, so other threads may change
 * them in between and the order of the reads matters.
 */
#include "router/src/rest_resolver_memo/src/rest_resolver_memo_status.h"

#include <rapidjson/document.h>

#include "router/src/resolver_memo/src/resolver_memo_component.h"
#include "router/src/rest_api/rest_api_utils.h"

const std::string RestResolverMemoStatus::path_regex = "^/resolver_memo/status/?$";

bool RestResolverMemoStatus::on_handle_request(HttpRequest& request,
                                               const std::string& /*base_path*/,
                                               const std::vector<std::string>& /*path_matches*/) {
  if (!ensure_no_params(request)) return true;
  auto& component = ResolverMemoComponent::get_instance();
  request.get_output_headers().add("Content-Type", "application/json");

  const uint64_t temporary_size = component.get_temporary_size();
  const uint64_t cache_size = component.get_cache_size();
  // Hits are read before lookups: every hit is counted after its lookup, so the
  // difference never wraps.
  const uint64_t hits_before_lookups = component.get_cache_hits();
  const uint64_t lookups = component.get_cache_used();
  const uint64_t hits = component.get_cache_hits();

  rapidjson::Document document;
  auto& allocator = document.GetAllocator();
  rapidjson::Value cache(rapidjson::kObjectType);
  cache.AddMember("hits", hits, allocator);
  // Four lookups with one hit give 3 misses. A lookup that starts and hits after the first read
  // raises the difference, so it shows as a miss in this reply, though the next reply counts it
  // correctly.
  cache.AddMember("misses", lookups - hits_before_lookups, allocator);
  cache.AddMember("inserts", component.get_cache_inserts(), allocator);
  cache.AddMember("evictions", component.get_cache_drops(), allocator);
  cache.AddMember("expiredPurges", component.get_cache_expired(), allocator);

  document.SetObject();
  document.AddMember("numberOfEntries", cache_size, allocator);
  document.AddMember("numberOfTemporaryEntries", temporary_size, allocator);
  document.AddMember("cache", cache, allocator);
  send_json_document(request, 200, document);
  return true;
}
