/*
 * Turns import specifiers into normalized absolute paths and reads the module text behind them.
 * The path work is done on strings, and the process is asked for its current directory just when a
 * relative specifier has neither an absolute referrer nor a configured working directory. Both
 * factories build the same class and differ in one flag, so a context without file access still
 * resolves specifiers and is refused at the read.
 */
#include "script_engine/platform/module_file_system.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <sstream>
#include <system_error>
#include <vector>

#include "script_engine/platform/host_files.h"

namespace scriptrunner::platform {
namespace {

constexpr std::string_view kFileScheme = "file://";

std::string current_directory() {
  std::vector<char> buffer(4096);
  // ERANGE means the path did not fit, so the buffer doubles and the call is repeated; another
  // error falls back to the root.
  while (getcwd(buffer.data(), buffer.size()) == nullptr) {
    if (errno != ERANGE) return "/";
    buffer.resize(buffer.size() * 2);
  }
  return buffer.data();
}

// Purely textual, so symbolic links are not followed. "/a/./b//../c" gives "/a/c", and a ".." at
// the root is dropped.
std::string normalize(const std::string& absolute) {
  std::vector<std::string> segments;
  std::stringstream parts(absolute);
  std::string segment;
  while (std::getline(parts, segment, '/')) {
    if (segment.empty() || segment == ".") continue;
    if (segment == "..") {
      if (!segments.empty()) segments.pop_back();
      continue;
    }
    segments.push_back(segment);
  }
  std::string path;
  for (const auto& part : segments) path += "/" + part;
  return path.empty() ? "/" : path;
}

class HostFileSystem : public ModuleFileSystem {
 public:
  HostFileSystem(std::string working_directory, bool readable)
      : working_directory_(std::move(working_directory)), readable_(readable) {}

  std::string resolve(const std::string& specifier, const std::string& referrer) override {
    return resolve_module_path(specifier, referrer, working_directory_);
  }

  std::string read(const std::string& path) override {
    if (!readable_) {
      throw std::runtime_error("Cannot load module '" + path +
                               "': file access is not allowed in this context");
    }
    try {
      return read_host_file(path);
    } catch (const std::system_error& failure) {
      const int error = failure.code().value();
      // ENOTDIR means that a parent in the path is not a directory, so the module is just as
      // absent as with ENOENT.
      if (error == ENOENT || error == ENOTDIR) throw ModuleNotFound(path);
      throw std::runtime_error("Cannot read module '" + path + "': " + std::strerror(error));
    }
  }

 private:
  std::string working_directory_;
  bool readable_;
};

}  // namespace

std::string resolve_module_path(const std::string& specifier, const std::string& referrer,
                                const std::string& working_directory) {
  std::string path = specifier;
  if (path.starts_with(kFileScheme)) path.erase(0, kFileScheme.size());
  if (path.starts_with("/")) return normalize(path);
  std::string base;
  if (referrer.starts_with("/")) {
    // "/app/main.js" gives "/app/"; normalize drops the doubled slash that the join below
    // produces.
    base = referrer.substr(0, referrer.rfind('/') + 1);
  } else {
    base = working_directory.empty() ? current_directory() : working_directory;
  }
  return normalize(base + "/" + path);
}

std::shared_ptr<ModuleFileSystem> host_file_system(std::string working_directory) {
  return std::make_shared<HostFileSystem>(std::move(working_directory), true);
}

std::shared_ptr<ModuleFileSystem> no_file_system(std::string working_directory) {
  return std::make_shared<HostFileSystem>(std::move(working_directory), false);
}

}  // namespace scriptrunner::platform
