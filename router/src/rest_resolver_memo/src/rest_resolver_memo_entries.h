// GET /resolver_memo/entries: the cached entries and the resolutions in flight.

#ifndef ROUTER_SRC_REST_RESOLVER_MEMO_SRC_REST_RESOLVER_MEMO_ENTRIES_H_
#define ROUTER_SRC_REST_RESOLVER_MEMO_SRC_REST_RESOLVER_MEMO_ENTRIES_H_

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "router/src/resolver_memo/src/resolver_memo_clock.h"
#include "router/src/rest_api/rest_api_handler.h"
#include "router/src/rest_resolver_memo/src/rest_resolver_memo_export.h"

class RestResolverMemoEntries : public RestApiHandler {
 public:
  static const std::string path_regex;

  using RestApiHandler::RestApiHandler;

  bool on_handle_request(HttpRequest& request, const std::string& base_path,
                         const std::vector<std::string>& path_matches) override;
};

namespace rest_resolver_memo {

// Whole seconds left of the TTL; 0 when less than one second is left.
REST_RESOLVER_MEMO_EXPORT int64_t seconds_remaining_ttl(resolver_memo::Clock::time_point created,
                                                        std::chrono::seconds ttl,
                                                        resolver_memo::Clock::time_point now);

// The age in whole seconds, given in milliseconds; 0 for a start in the future.
REST_RESOLVER_MEMO_EXPORT uint64_t age_milliseconds(resolver_memo::Clock::time_point started,
                                                    resolver_memo::Clock::time_point now);

// The text with every byte that is not part of valid UTF-8 replaced by U+FFFD.
REST_RESOLVER_MEMO_EXPORT std::string to_valid_utf8(std::string_view text);

}  // namespace rest_resolver_memo

#endif  // ROUTER_SRC_REST_RESOLVER_MEMO_SRC_REST_RESOLVER_MEMO_ENTRIES_H_
