/*
 * Splits an absolute URL into the parts that decide its origin, compares origins and builds the
 * backend's page address. parse_url does the checking and leaves the host's case as written;
 * same_origin parses its second argument with it and folds the case of both hosts itself.
 * Malformed text yields an empty optional, which same_origin turns into false.
 */
#include "desktop/core/page_url.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace craftdeck {

namespace {

std::string ascii_lower(std::string_view text) {
  std::string out(text);
  // The lambda takes unsigned char because std::tolower is undefined for negative char values.
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

bool valid_scheme(std::string_view scheme) {
  if (scheme.empty() || !std::isalpha(static_cast<unsigned char>(scheme[0]))) return false;
  return std::all_of(scheme.begin(), scheme.end(), [](unsigned char c) {
    return std::isalnum(c) || c == '+' || c == '-' || c == '.';
  });
}

bool valid_host_character(unsigned char c) {
  return std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~' || c == '%';
}

}  // namespace

std::optional<std::uint16_t> Url::effective_port() const {
  // An explicit port wins, so http with :8080 gives 8080. A ws URL without a port gives nothing,
  // and two such URLs compare equal on port.
  if (port) return port;
  if (scheme == "https") return 443;
  if (scheme == "http") return 80;
  return std::nullopt;
}

std::optional<Url> parse_url(std::string_view text) {
  if (std::any_of(text.begin(), text.end(),
                  [](unsigned char c) { return c <= 0x20 || c == 0x7f; })) {
    return std::nullopt;
  }
  const std::size_t colon = text.find("://");
  if (colon == std::string_view::npos || !valid_scheme(text.substr(0, colon))) {
    return std::nullopt;
  }
  Url url;
  url.text = std::string(text);
  url.scheme = ascii_lower(text.substr(0, colon));
  std::string_view rest = text.substr(colon + 3);
  std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
  // Drops user info up to the last @, so user:pw@localhost:3001 leaves localhost:3001 and the
  // first colon is not taken for the port's.
  if (const std::size_t at = authority.rfind('@'); at != std::string_view::npos) {
    authority.remove_prefix(at + 1);
  }
  std::string_view host = authority;
  std::string_view port_text;
  if (authority.starts_with('[')) {
    const std::size_t close = authority.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    // For [::1]:3001 the host becomes [::1] and port_text 3001; the colons inside the brackets
    // never reach a port split.
    host = authority.substr(0, close + 1);
    const std::string_view after = authority.substr(close + 1);
    if (!after.empty()) {
      if (!after.starts_with(':')) return std::nullopt;
      port_text = after.substr(1);
    }
    const std::string_view inner = host.substr(1, host.size() - 2);
    if (inner.empty() || !std::all_of(inner.begin(), inner.end(), [](unsigned char c) {
          return std::isxdigit(c) || c == ':' || c == '.';
        })) {
      return std::nullopt;
    }
  } else {
    if (const std::size_t port_colon = authority.rfind(':'); port_colon != std::string_view::npos) {
      host = authority.substr(0, port_colon);
      port_text = authority.substr(port_colon + 1);
    }
    if (!std::all_of(host.begin(), host.end(),
                     [](unsigned char c) { return valid_host_character(c); })) {
      return std::nullopt;
    }
  }
  // An empty host passes the character test above, as all_of is true for no characters, so it
  // needs this check.
  if (host.empty() && url.scheme != "file") return std::nullopt;
  // The sizes differ exactly when a colon followed the host, so "localhost:" gets in here and is
  // refused for its empty port, while "localhost" leaves port unset.
  if (authority.size() != host.size()) {
    // A colon was written: the port must be 1-5 digits within 16 bits.
    unsigned value = 0;
    const auto [end, error] =
        std::from_chars(port_text.data(), port_text.data() + port_text.size(), value);
    // The end test refuses trailing text such as 80a, and the value test is needed because five
    // digits reach 99999.
    if (port_text.empty() || port_text.size() > 5 || error != std::errc() ||
        end != port_text.data() + port_text.size() || value > 65535) {
      return std::nullopt;
    }
    url.port = static_cast<std::uint16_t>(value);
  }
  url.host = std::string(host);
  return url;
}

std::string page_url_for_backend(std::uint16_t port, std::string_view token, bool migration) {
  // The token goes in unescaped, so it must hold only characters that a query value can carry as
  // they are.
  std::string url = "https://localhost:" + std::to_string(port) + "/?token=";
  url.append(token).append("&app=craftdeck");
  if (migration) url.append("&subApp=migration");
  return url;
}

bool same_origin(const Url& origin, std::string_view other) {
  if (other.starts_with("blob:")) other.remove_prefix(5);
  const std::optional<Url> parsed = parse_url(other);
  return parsed && parsed->scheme == origin.scheme &&
         ascii_lower(parsed->host) == ascii_lower(origin.host) &&
         parsed->effective_port() == origin.effective_port();
}

bool is_loopback_host(std::string_view host) {
  const std::string lower = ascii_lower(host);
  if (lower == "localhost" || lower == "[::1]") return true;
  if (!lower.starts_with("127.")) return false;
  // Four decimal parts, each 0-255.
  int parts = 0;
  std::string_view rest = lower;
  while (!rest.empty()) {
    const std::size_t dot = rest.find('.');
    const std::string_view part = rest.substr(0, dot);
    unsigned value = 0;
    const auto [end, error] = std::from_chars(part.data(), part.data() + part.size(), value);
    if (part.empty() || error != std::errc() || end != part.data() + part.size() || value > 255) {
      return false;
    }
    ++parts;
    if (dot == std::string_view::npos) break;
    rest.remove_prefix(dot + 1);
    if (rest.empty()) return false;
  }
  return parts == 4;
}

}  // namespace craftdeck
