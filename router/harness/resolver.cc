/*
 * Lookups pass through two layers, each guarded by its own mutex: the registry of resolvers and a
 * single slot for the backend. The free function resolve_host copies what it needs out of either
 * layer and calls it with neither mutex held. Failures come back as error codes in the category
 * defined here, except for memory and system errors, which keep their standard codes.
 */
#include "router/harness/resolver.h"

#include <netdb.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>

namespace quarn_harness::resolver {

namespace {

class ResolveCategory : public std::error_category {
 public:
  const char* name() const noexcept override { return "resolve"; }
  std::string message(int value) const override {
    // There is no default case: a value outside the enum leaves the switch and is reported with
    // its number.
    switch (static_cast<ErrcResolveResult>(value)) {
      case ErrcResolveResult::host_not_found:
        return "host not found";
      case ErrcResolveResult::try_again:
        return "temporary failure in name resolution";
      case ErrcResolveResult::no_recovery:
        return "non-recoverable failure in name resolution";
    }
    return "unknown resolve error " + std::to_string(value);
  }
};

struct BackendSlot {
  std::mutex mutex;
  LookupBackend backend;
};

BackendSlot& backend_slot() {
  static BackendSlot slot;
  return slot;
}

// Only EAI_SYSTEM gives saved_errno a meaning, so the other codes ignore it.
std::error_code error_of_getaddrinfo(int status, int saved_errno) {
  switch (status) {
    case EAI_NONAME:
#ifdef EAI_NODATA
    // Not every platform defines this code, hence the #ifdef.
    case EAI_NODATA:
#endif
      return make_error_code(ErrcResolveResult::host_not_found);
    case EAI_AGAIN:
      return make_error_code(ErrcResolveResult::try_again);
    case EAI_MEMORY:
      return std::make_error_code(std::errc::not_enough_memory);
    case EAI_SYSTEM:
      // An error code of 0 would read as success.
      if (saved_errno != 0) return {saved_errno, std::generic_category()};
      return make_error_code(ErrcResolveResult::no_recovery);
    default:
      return make_error_code(ErrcResolveResult::no_recovery);
  }
}

}  // namespace

const std::error_category& resolve_category() noexcept {
  // Error categories compare by address, so the whole process must share this one object.
  static const ResolveCategory category;
  return category;
}

std::error_code make_error_code(ErrcResolveResult e) noexcept {
  return {static_cast<int>(e), resolve_category()};
}

ResolverInterface::~ResolverInterface() = default;

Registry& Registry::get_instance() {
  static Registry instance;
  return instance;
}

void Registry::set(CachePolicy policy, std::shared_ptr<ResolverInterface> resolver) {
  std::lock_guard lock(mutex_);
  resolvers_[policy] = std::move(resolver);
}

std::shared_ptr<ResolverInterface> Registry::get(CachePolicy policy) const {
  std::lock_guard lock(mutex_);
  const auto it = resolvers_.find(policy);
  // The pointer is copied under the lock, so a caller's resolver stays alive even if clear() or
  // set() drops it meanwhile.
  return it == resolvers_.end() ? nullptr : it->second;
}

void Registry::clear() {
  std::map<CachePolicy, std::shared_ptr<ResolverInterface>> released;
  {
    std::lock_guard lock(mutex_);
    released.swap(resolvers_);
  }
  // The resolvers are released outside the lock: a destructor may resolve or register.
}

ResolveResult resolve_host(const std::string& name, CachePolicy policy) {
  if (policy != CachePolicy::kUncached) {
    if (const auto resolver = Registry::get_instance().get(policy)) {
      return resolver->resolve_host(name, policy);
    }
  }
  LookupBackend backend;
  {
    auto& slot = backend_slot();
    std::lock_guard lock(slot.mutex);
    // Calling a copy lets a slow lookup run without blocking others, and lets a backend call
    // set_lookup_backend without deadlock.
    backend = slot.backend;
  }
  return backend ? backend(name) : lookup_with_getaddrinfo(name);
}

LookupBackend set_lookup_backend(LookupBackend backend) {
  auto& slot = backend_slot();
  std::lock_guard lock(slot.mutex);
  return std::exchange(slot.backend, std::move(backend));
}

ResolveResult lookup_with_getaddrinfo(const std::string& name) {
  // A NUL inside the name would make getaddrinfo resolve a shorter, different name.
  if (name.empty() || name.find('\0') != std::string::npos) {
    return stdx::unexpected(make_error_code(ErrcResolveResult::host_not_found));
  }
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  // Without a socket type, getaddrinfo may list each address once per type.
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* list = nullptr;
  // Clears a value left by an earlier call, which EAI_SYSTEM could otherwise pass on as its cause.
  errno = 0;
  const int status = getaddrinfo(name.c_str(), nullptr, &hints, &list);
  if (status != 0) return stdx::unexpected(error_of_getaddrinfo(status, errno));
  ResolvedAddresses result;
  for (const addrinfo* entry = list; entry != nullptr; entry = entry->ai_next) {
    const auto address = net::ip::address::from_sockaddr(entry->ai_addr);
    // Entries that do not convert are skipped. The linear search keeps the order: A, B, A gives A,
    // B.
    if (address && std::find(result.addresses.begin(), result.addresses.end(), *address) ==
                       result.addresses.end()) {
      result.addresses.push_back(*address);
    }
  }
  freeaddrinfo(list);
  return result;
}

}  // namespace quarn_harness::resolver
