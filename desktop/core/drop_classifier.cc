/*
 * Decides what a drag means from its URI text alone; whether the file exists is not checked.
 * classify_drop passes a missing list through, then wants exactly one URI, which
 * local_path_from_file_uri turns into a decoded path whose name must carry the database extension.
 * A failure at any of these steps gives a refusal. parse_uri_list turns raw list text into the
 * vector that classify_drop takes.
 */
#include "desktop/core/drop_classifier.h"

#include <cctype>

namespace craftdeck {

namespace {

constexpr std::string_view kDatabaseExtension = ".sqlite3";

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool has_database_extension(std::string_view path) {
  // Case-sensitive, and the name must have a stem before the extension.
  const std::size_t slash = path.rfind('/');
  const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  return name.size() > kDatabaseExtension.size() && name.ends_with(kDatabaseExtension);
}

}  // namespace

std::vector<std::string> parse_uri_list(std::string_view text) {
  std::vector<std::string> uris;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // Without a further newline `end` is npos: the line took the whole rest, and emptying the text
    // ends the loop.
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (line.empty() || line.starts_with('#')) continue;
    uris.emplace_back(line);
  }
  return uris;
}

std::optional<std::string> local_path_from_file_uri(std::string_view uri) {
  constexpr std::string_view kScheme = "file://";
  if (uri.size() < kScheme.size()) return std::nullopt;
  for (std::size_t i = 0; i < kScheme.size(); ++i) {
    // The scheme matches in any letter case. The cast matters because tolower is undefined for
    // negative char values.
    if (std::tolower(static_cast<unsigned char>(uri[i])) != kScheme[i]) return std::nullopt;
  }
  std::string_view rest = uri.substr(kScheme.size());
  const std::size_t slash = rest.find('/');
  if (slash == std::string_view::npos) return std::nullopt;
  const std::string_view host = rest.substr(0, slash);
  if (!host.empty() && host != "localhost") return std::nullopt;
  std::string_view encoded = rest.substr(slash);
  // Query and fragment are cut before decoding, so an escaped %3F or %23 stays in the path as a
  // plain character.
  encoded = encoded.substr(0, encoded.find_first_of("?#"));
  std::string path;
  path.reserve(encoded.size());
  for (std::size_t i = 0; i < encoded.size(); ++i) {
    if (encoded[i] != '%') {
      path.push_back(encoded[i]);
      continue;
    }
    // Both digits must lie inside the text: in "/a%4" the '%' is at 2 and the size is 4, so the
    // URI is rejected.
    if (i + 2 >= encoded.size()) return std::nullopt;
    const int high = hex_value(encoded[i + 1]);
    const int low = hex_value(encoded[i + 2]);
    if (high < 0 || low < 0 || (high == 0 && low == 0)) return std::nullopt;
    // One escape gives one byte: "%20" is 2 * 16 + 0 = 32, a space. Multi-byte characters arrive
    // as several escapes.
    path.push_back(static_cast<char>(high * 16 + low));
    i += 2;
  }
  return path;
}

Drop_decision classify_drop(const std::optional<std::vector<std::string>>& uri_list) {
  if (!uri_list) return {Drop_kind::pass_through, {}};
  // An empty list is refused too; only an absent one passes through.
  if (uri_list->size() != 1) return {Drop_kind::refuse, {}};
  std::optional<std::string> path = local_path_from_file_uri(uri_list->front());
  if (!path || !has_database_extension(*path)) return {Drop_kind::refuse, {}};
  return {Drop_kind::database_file, std::move(*path)};
}

}  // namespace craftdeck
