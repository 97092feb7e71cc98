// An IPv4 or IPv6 address value: comparable, printable, parsed from its text form.

#ifndef ROUTER_HARNESS_IP_ADDRESS_H_
#define ROUTER_HARNESS_IP_ADDRESS_H_

#include <array>
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "router/harness/export.h"

struct sockaddr;

namespace net::ip {

class QUARN_HARNESS_EXPORT address {
 public:
  enum class family : uint8_t { v4, v6 };

  // 0.0.0.0
  address() = default;

  // Dotted IPv4 or textual IPv6 ("::1", "fe80::1%2" with a numeric scope); nothing for
  // any other text.
  [[nodiscard]] static std::optional<address> from_string(std::string_view text);
  // From an AF_INET or AF_INET6 socket address; nothing for other families.
  [[nodiscard]] static std::optional<address> from_sockaddr(const sockaddr* socket_address);

  [[nodiscard]] bool is_v4() const { return family_ == family::v4; }
  [[nodiscard]] bool is_v6() const { return family_ == family::v6; }
  [[nodiscard]] std::string to_string() const;

  auto operator<=>(const address&) const = default;

 private:
  family family_ = family::v4;
  std::array<uint8_t, 16> bytes_{};  // an IPv4 address in the first four
  uint32_t scope_id_ = 0;
};

}  // namespace net::ip

#endif  // ROUTER_HARNESS_IP_ADDRESS_H_
