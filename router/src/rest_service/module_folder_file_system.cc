/*
 * Resolves paths against one folder and opens the files inside it. check_access() and
 * new_byte_channel() both go through confined_file(), which follows links on disk before it tests
 * where the path ends. to_absolute_path() works on the text alone, and to_real_path() hands back
 * its input when it finds no real path inside the folder.
 */
#include "router/src/rest_service/module_folder_file_system.h"

#include <algorithm>
#include <system_error>
#include <utility>

#include "router/src/rest_service/module_file_channel.h"
#include "router/src/rest_service/path_inside_folder.h"
#include "utils/script_runner_exception.h"

namespace rest_service {

namespace {

namespace fs = std::filesystem;
using shcore::polyglot::Script_runner_exception;

constexpr std::string_view kFileScheme = "file:";
constexpr const char* kReadOnly = "The module folder is read-only";

}  // namespace

ModuleFolderFileSystem::ModuleFolderFileSystem(fs::path folder) : folder_(std::move(folder)) {}

std::string ModuleFolderFileSystem::parse_uri_path(const std::string& uri) {
  if (!uri.starts_with(kFileScheme)) {
    throw Script_runner_exception("IllegalArgumentException", "Not a file URI: " + uri);
  }
  std::string path = uri.substr(kFileScheme.size());
  // file:///a/b, with an empty host; file:/a/b.
  if (path.starts_with("//")) path.erase(0, 2);
  return path;
}

std::string ModuleFolderFileSystem::parse_string_path(const std::string& path) { return path; }

// An absolute path replaces folder_ in the join, so the result can lie outside; confinement is
// left to confined_file().
std::string ModuleFolderFileSystem::to_absolute_path(const std::string& path) {
  return (folder_ / path).lexically_normal().string();
}

std::string ModuleFolderFileSystem::to_real_path(const std::string& path) {
  const fs::path absolute = (folder_ / path).lexically_normal();
  // Tested on the text first, so a path that leaves the folder by name is returned without a look
  // at the disk.
  if (!is_inside_folder(absolute, folder_)) return path;
  std::error_code ec;
  const fs::path real = fs::weakly_canonical(absolute, ec);
  // Where a link out of the folder leads is nobody's business.
  if (ec || !is_inside_folder(real, folder_)) return path;
  return real.string();
}

fs::path ModuleFolderFileSystem::confined_file(const std::string& path) const {
  std::error_code ec;
  // canonical fails on a missing file, which then raises the same exception as a directory or a
  // path outside.
  const fs::path real = fs::canonical(folder_ / path, ec);
  if (ec || !is_inside_folder(real, folder_) || !fs::is_regular_file(real, ec)) {
    throw Script_runner_exception("NoSuchFileException", path);
  }
  return real;
}

void ModuleFolderFileSystem::check_access(const std::string& path, std::int64_t modes) {
  (void)confined_file(path);
  // The lookup comes first, so a missing file raises "NoSuchFileException" even when this bit is
  // set.
  if ((modes & 2) != 0) throw Script_runner_exception("UnsupportedOperationException", kReadOnly);
}

void ModuleFolderFileSystem::create_directory(const std::string& /*path*/) {
  throw Script_runner_exception("UnsupportedOperationException", kReadOnly);
}

void ModuleFolderFileSystem::remove(const std::string& /*path*/) {
  throw Script_runner_exception("UnsupportedOperationException", kReadOnly);
}

std::shared_ptr<shcore::polyglot::ISeekable_channel> ModuleFolderFileSystem::new_byte_channel(
    const std::string& path) {
  return std::make_shared<ModuleFileChannel>(confined_file(path));
}

}  // namespace rest_service
