// Lexical operations on POSIX path names ("/" is the only separator) and a few queries of
// the process environment: home and temporary directories, the current directory, whether
// a file exists, and the lookup of a name along a search path.
//
// The lexical functions touch no file system and resolve no symbolic links. Every function
// may be called from any thread; the environment queries read the process environment,
// which must not be changed concurrently.

#ifndef ROUTER_SRC_SCRIPT_RUNNER_SRC_UTILS_UTILS_PATH_H_
#define ROUTER_SRC_SCRIPT_RUNNER_SRC_UTILS_UTILS_PATH_H_

#include <string>
#include <utility>
#include <vector>

namespace shcore::path {

inline constexpr char k_valid_path_separators[] = "/";

// Whether `c` occurs in k_valid_path_separators, which, counting its terminating zero,
// holds the zero character too.
[[nodiscard]] bool is_path_separator(char c);

// Joins with one "/" between parts; a part that begins with "/" replaces what came before.
// An empty part adds a trailing "/" unless there is one. An empty list gives "".
[[nodiscard]] std::string join_path(const std::vector<std::string>& parts);
[[nodiscard]] std::string join_path(const std::string& a, const std::string& b);

// ("", path): POSIX paths have no drive.
[[nodiscard]] std::pair<std::string, std::string> splitdrive(const std::string& path);

// (root, extension) with root + extension == path. The extension starts at the last "."
// of the last component unless that dot is one of the component's leading dots.
[[nodiscard]] std::pair<std::string, std::string> split_extension(const std::string& path);

// The directory part, trailing separators ignored: "." for a name without a directory
// (and for ""), "/" for a path at the root or made of separators only.
[[nodiscard]] std::string dirname(const std::string& path);

// The last component, trailing separators ignored; "/" for separators only, "" for "".
[[nodiscard]] std::string basename(const std::string& path);

// Drops empty and "." components and resolves ".." lexically; keeps a leading "//".
// Never empty: "." stands for a relative path that resolves to nothing.
[[nodiscard]] std::string normalize(const std::string& path);

// $HOME when set, else the password entry of the real user; "" when neither gives one.
[[nodiscard]] std::string home();
// The home directory in the password entry of `user`, or "".
[[nodiscard]] std::string home(const std::string& user);

// Replaces a leading "~" or "~user" segment by that home directory. The path comes back
// unchanged when it does not begin with "~" or the home directory is unknown.
[[nodiscard]] std::string expand_user(const std::string& path);

// Whether the path, after expand_user, begins with "/"; false for "".
[[nodiscard]] bool is_absolute(const std::string& path);

// Whether the path exists for this process.
[[nodiscard]] bool exists(const std::string& path);

// $TMPDIR when set, else "/var/tmp/".
[[nodiscard]] std::string tmpdir();

// Throws std::runtime_error "Failed to get current working directory: <reason>".
[[nodiscard]] std::string getcwd();

// The first join_path(entry, name) that exists, for the entries of `list` split at
// `separator` (0 means ':'); an empty entry stands for the current directory. "" when
// there is none.
[[nodiscard]] std::string search_path_list(const std::string& name, const std::string& list,
                                           char separator = 0);
// search_path_list over $PATH; "" when PATH is not set.
[[nodiscard]] std::string search_stdpath(const std::string& name);

}  // namespace shcore::path

#endif  // ROUTER_SRC_SCRIPT_RUNNER_SRC_UTILS_UTILS_PATH_H_
