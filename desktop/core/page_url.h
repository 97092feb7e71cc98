// The page address for the backend, and the small URL parsing that the origin checks need.
#ifndef DESKTOP_CORE_PAGE_URL_H_
#define DESKTOP_CORE_PAGE_URL_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace craftdeck {

// The parts of an absolute URL that decide its origin.
struct Url {
  std::string text;                   // the URL as given
  std::string scheme;                 // lower case
  std::string host;                   // as written; IPv6 literals keep their brackets
  std::optional<std::uint16_t> port;  // only when written explicitly

  // The explicit port, or the scheme's default (80, 443); nothing for other schemes.
  [[nodiscard]] std::optional<std::uint16_t> effective_port() const;
};

// Accepts "scheme://authority[/path][?query][#fragment]" with a non-empty host (or a "file"
// URL with an empty one), no white space or control characters, and a port of at most 65535.
[[nodiscard]] std::optional<Url> parse_url(std::string_view text);

// https://localhost:<port>/?token=<token>&app=craftdeck[&subApp=migration]
[[nodiscard]] std::string page_url_for_backend(std::uint16_t port, std::string_view token,
                                               bool migration);

// Same scheme, host (ASCII case-insensitive) and effective port. A "blob:" URL counts with
// the origin of the URL inside it.
[[nodiscard]] bool same_origin(const Url& origin, std::string_view other);

// "localhost", 127.0.0.0/8 or [::1].
[[nodiscard]] bool is_loopback_host(std::string_view host);

}  // namespace craftdeck

#endif  // DESKTOP_CORE_PAGE_URL_H_
