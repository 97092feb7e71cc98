// Writing a whole file atomically: readers see the old contents or the new, never a part.
#ifndef DESKTOP_CORE_ATOMIC_FILE_H_
#define DESKTOP_CORE_ATOMIC_FILE_H_

#include <optional>
#include <string>
#include <string_view>

namespace craftdeck {

// Writes `content` to a new file beside `path` and renames it over `path`. Returns the
// reason on failure (a path with a NUL in it is refused); an existing file at `path` then
// keeps its contents.
[[nodiscard]] std::optional<std::string> write_file_atomically(const std::string& path,
                                                               std::string_view content);

}  // namespace craftdeck

#endif  // DESKTOP_CORE_ATOMIC_FILE_H_
