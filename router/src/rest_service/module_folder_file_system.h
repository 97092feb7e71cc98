// The file system through which a service's scripts load their modules: the module
// folder, read-only. Nothing outside the folder can be read, however a path leaves it
// ("..", a "file:" URI or a symbolic link), and no answer tells where a symbolic link
// out of the folder leads: such a path comes back from to_real_path as it was given, and
// check_access and new_byte_channel refuse it as a missing file named as they received
// it. Creating, removing, writing and truncating raise "UnsupportedOperationException".
//
// Immutable; any thread may use it.

#ifndef ROUTER_SRC_REST_SERVICE_MODULE_FOLDER_FILE_SYSTEM_H_
#define ROUTER_SRC_REST_SERVICE_MODULE_FOLDER_FILE_SYSTEM_H_

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "native_wrappers/polyglot_file_system_wrapper.h"

namespace rest_service {

class ModuleFolderFileSystem : public shcore::polyglot::IFile_system {
 public:
  // `folder` is absolute, with its symbolic links resolved.
  explicit ModuleFolderFileSystem(std::filesystem::path folder);

  std::string parse_uri_path(const std::string& uri) override;
  std::string parse_string_path(const std::string& path) override;
  void check_access(const std::string& path, std::int64_t modes) override;
  void create_directory(const std::string& path) override;
  void remove(const std::string& path) override;
  std::shared_ptr<shcore::polyglot::ISeekable_channel> new_byte_channel(
      const std::string& path) override;
  // Relative paths are taken from the module folder.
  std::string to_absolute_path(const std::string& path) override;
  std::string to_real_path(const std::string& path) override;

 private:
  // The real path of a regular file inside the folder that `path` names; otherwise
  // "NoSuchFileException" with `path` as its message.
  [[nodiscard]] std::filesystem::path confined_file(const std::string& path) const;

  std::filesystem::path folder_;
};

}  // namespace rest_service

#endif  // ROUTER_SRC_REST_SERVICE_MODULE_FOLDER_FILE_SYSTEM_H_
