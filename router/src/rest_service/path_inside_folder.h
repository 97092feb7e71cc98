// Whether a path lies below a folder, by their elements: "/srv/a" is not below "/srv/ab".
// Both are compared as given; resolve links first where they matter.

#ifndef ROUTER_SRC_REST_SERVICE_PATH_INSIDE_FOLDER_H_
#define ROUTER_SRC_REST_SERVICE_PATH_INSIDE_FOLDER_H_

#include <algorithm>
#include <filesystem>

namespace rest_service {

// False for the folder itself.
[[nodiscard]] inline bool is_inside_folder(const std::filesystem::path& path,
                                           const std::filesystem::path& folder) {
  const auto [folder_end, path_it] =
      std::mismatch(folder.begin(), folder.end(), path.begin(), path.end());
  return folder_end == folder.end() && path_it != path.end();
}

}  // namespace rest_service

#endif  // ROUTER_SRC_REST_SERVICE_PATH_INSIDE_FOLDER_H_
