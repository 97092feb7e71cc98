// How a context finds and reads the ES modules its scripts import: the host file system, a
// refusal, or a file system of the native caller.
#ifndef SCRIPT_ENGINE_PLATFORM_MODULE_FILE_SYSTEM_H_
#define SCRIPT_ENGINE_PLATFORM_MODULE_FILE_SYSTEM_H_

#include <memory>
#include <stdexcept>
#include <string>

namespace scriptrunner::platform {

// Raised by a file system for a module file that does not exist.
class ModuleNotFound : public std::runtime_error {
 public:
  explicit ModuleNotFound(const std::string& path)
      : std::runtime_error("Cannot find module '" + path + "'"), path_(path) {}
  [[nodiscard]] const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// Both operations run on the thread that runs the importing script, inside its context; any
// std::exception they raise rejects the import with its message.
class ModuleFileSystem {
 public:
  virtual ~ModuleFileSystem() = default;

  // The key (in effect the absolute path) of `specifier` imported by the module or script
  // named `referrer`; a referrer that is not an absolute path resolves against the working
  // directory.
  [[nodiscard]] virtual std::string resolve(const std::string& specifier,
                                            const std::string& referrer) = 0;

  // The source text of the module at `path`, a key made by resolve.
  [[nodiscard]] virtual std::string read(const std::string& path) = 0;
};

// The host's files, with relative specifiers resolved against `working_directory` (empty: the
// process's current directory).
[[nodiscard]] std::shared_ptr<ModuleFileSystem> host_file_system(std::string working_directory);

// No file access at all: every read is refused.
[[nodiscard]] std::shared_ptr<ModuleFileSystem> no_file_system(std::string working_directory);

// `specifier` (a path or a file: URL) made absolute against the referrer's directory or the
// working directory, with "." and ".." segments removed.
[[nodiscard]] std::string resolve_module_path(const std::string& specifier,
                                              const std::string& referrer,
                                              const std::string& working_directory);

}  // namespace scriptrunner::platform

#endif  // SCRIPT_ENGINE_PLATFORM_MODULE_FILE_SYSTEM_H_
