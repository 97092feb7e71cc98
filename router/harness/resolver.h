// Host-name resolution as the router does it: a registry of resolvers by cache policy in
// front of the lookup backend (getaddrinfo, replaceable in tests).
//
// resolve_host(name, policy) asks the resolver registered for `policy`; without one, and
// always for policy 0, it asks the backend directly, so a caching resolver that itself
// resolves with policy 0 never reaches itself. All functions are thread-safe.

#ifndef ROUTER_HARNESS_RESOLVER_H_
#define ROUTER_HARNESS_RESOLVER_H_

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "router/harness/expected.h"
#include "router/harness/export.h"
#include "router/harness/ip_address.h"

namespace quarn_harness::resolver {

enum class CachePolicy : int {
  kUncached = 0,  // always the backend
  kCached = 1,    // a cached answer while it is fresh
  kRefresh = 2,   // a fresh answer, which refreshes the cache
};

enum class ErrcResolveResult : int {
  host_not_found = 1,
  try_again = 2,    // a temporary failure of the name service
  no_recovery = 3,  // a failure of the name service that retrying will not mend
};

QUARN_HARNESS_EXPORT const std::error_category& resolve_category() noexcept;
QUARN_HARNESS_EXPORT std::error_code make_error_code(ErrcResolveResult e) noexcept;

struct ResolvedAddresses {
  std::vector<net::ip::address> addresses;
  std::optional<uint32_t> ttl;  // seconds; nothing when the backend does not know it
};

using ResolveResult = stdx::expected<ResolvedAddresses, std::error_code>;

class QUARN_HARNESS_EXPORT ResolverInterface {
 public:
  virtual ~ResolverInterface();
  virtual ResolveResult resolve_host(const std::string& name, CachePolicy policy) = 0;
};

class QUARN_HARNESS_EXPORT Registry {
 public:
  static Registry& get_instance();

  void set(CachePolicy policy, std::shared_ptr<ResolverInterface> resolver);
  [[nodiscard]] std::shared_ptr<ResolverInterface> get(CachePolicy policy) const;
  // Removes every registered resolver.
  void clear();

 private:
  Registry() = default;

  mutable std::mutex mutex_;
  std::map<CachePolicy, std::shared_ptr<ResolverInterface>> resolvers_;
};

// May throw what the resolver or the backend throws.
QUARN_HARNESS_EXPORT ResolveResult resolve_host(const std::string& name, CachePolicy policy);

using LookupBackend = std::function<ResolveResult(const std::string& name)>;

// Replaces the backend behind policy 0 (an empty function restores getaddrinfo) and
// answers the previous one.
QUARN_HARNESS_EXPORT LookupBackend set_lookup_backend(LookupBackend backend);

// The getaddrinfo backend: addresses in the system's order without repeats, no TTL.
QUARN_HARNESS_EXPORT ResolveResult lookup_with_getaddrinfo(const std::string& name);

}  // namespace quarn_harness::resolver

template <>
struct std::is_error_code_enum<quarn_harness::resolver::ErrcResolveResult> : std::true_type {};

#endif  // ROUTER_HARNESS_RESOLVER_H_
