// What a drop on the web view means: one database file for the page, a refused drop, or a
// drag that is left to the web view.
#ifndef DESKTOP_CORE_DROP_CLASSIFIER_H_
#define DESKTOP_CORE_DROP_CLASSIFIER_H_

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace craftdeck {

enum class Drop_kind {
  pass_through,   // no file list: the web view handles the drag as usual
  refuse,         // a file list that is not exactly one database file
  database_file,  // `path` goes to the page
};

struct Drop_decision {
  Drop_kind kind = Drop_kind::pass_through;
  std::string path;
};

// The URIs of a "text/uri-list" text (CRLF or LF separated; "#" lines are comments).
[[nodiscard]] std::vector<std::string> parse_uri_list(std::string_view text);

// The local path of a "file:" URI with an empty or "localhost" host, percent-decoded;
// nothing for other URIs, bad escapes or an encoded NUL.
[[nodiscard]] std::optional<std::string> local_path_from_file_uri(std::string_view uri);

// `uri_list` is the drag's URI list, or nothing when the drag offers none.
[[nodiscard]] Drop_decision classify_drop(const std::optional<std::vector<std::string>>& uri_list);

}  // namespace craftdeck

#endif  // DESKTOP_CORE_DROP_CLASSIFIER_H_
