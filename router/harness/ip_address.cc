/*
 * Converts addresses between text, socket structures and a value made of a family, 16 bytes in
 * network order and a scope. Bytes that an IPv4 address does not use stay zero, so the defaulted
 * comparison sees equal addresses as equal.
 */
#include "router/harness/ip_address.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <charconv>
#include <cstring>

namespace net::ip {

std::optional<address> address::from_string(std::string_view text) {
  // inet_pton needs a terminated string, which a string_view does not promise.
  std::string copy(text);
  address result;
  in_addr v4{};
  if (inet_pton(AF_INET, copy.c_str(), &v4) == 1) {
    std::memcpy(result.bytes_.data(), &v4, sizeof v4);
    return result;
  }
  const auto percent = copy.find('%');
  uint32_t scope = 0;
  if (percent != std::string::npos) {
    const char* begin = copy.data() + percent + 1;
    const char* end = copy.data() + copy.size();
    const auto [ptr, ec] = std::from_chars(begin, end, scope);
    // The scope must be a whole decimal number that fits 32 bits: "fe80::1%2" gives 2, while
    // "fe80::1%" and "fe80::1%eth0" are refused.
    if (begin == end || ec != std::errc{} || ptr != end) return std::nullopt;
    // inet_pton must see only the part before the percent sign.
    copy.resize(percent);
  }
  in6_addr v6{};
  if (inet_pton(AF_INET6, copy.c_str(), &v6) != 1) return std::nullopt;
  result.family_ = family::v6;
  std::memcpy(result.bytes_.data(), &v6, sizeof v6);
  result.scope_id_ = scope;
  return result;
}

std::optional<address> address::from_sockaddr(const sockaddr* socket_address) {
  if (socket_address == nullptr) return std::nullopt;
  address result;
  if (socket_address->sa_family == AF_INET) {
    // Copying into a local avoids alignment and aliasing trouble; the caller's buffer must hold a
    // full sockaddr_in.
    sockaddr_in v4;
    std::memcpy(&v4, socket_address, sizeof v4);
    std::memcpy(result.bytes_.data(), &v4.sin_addr, sizeof v4.sin_addr);
    return result;
  }
  if (socket_address->sa_family == AF_INET6) {
    sockaddr_in6 v6;
    std::memcpy(&v6, socket_address, sizeof v6);
    result.family_ = family::v6;
    std::memcpy(result.bytes_.data(), &v6.sin6_addr, sizeof v6.sin6_addr);
    result.scope_id_ = v6.sin6_scope_id;
    return result;
  }
  return std::nullopt;
}

std::string address::to_string() const {
  char text[INET6_ADDRSTRLEN + 16] = {};
  if (is_v4()) {
    inet_ntop(AF_INET, bytes_.data(), text, sizeof text);
    return text;
  }
  inet_ntop(AF_INET6, bytes_.data(), text, sizeof text);
  std::string result = text;
  // Scope 0 means none, so "fe80::1%0" prints as "fe80::1".
  if (scope_id_ != 0) {
    // Appended piece by piece: GCC 12 at -O3 misreads "%" + std::to_string(...) as an
    // overlapping copy and, with -Werror, stops the Release build.
    result += '%';
    result += std::to_string(scope_id_);
  }
  return result;
}

}  // namespace net::ip
