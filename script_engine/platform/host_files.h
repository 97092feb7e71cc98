// Reading whole files from the host file system.
#ifndef SCRIPT_ENGINE_PLATFORM_HOST_FILES_H_
#define SCRIPT_ENGINE_PLATFORM_HOST_FILES_H_

#include <string>

namespace scriptrunner::platform {

// The file's bytes; std::system_error with the errno value when it cannot be read (a
// directory included).
[[nodiscard]] std::string read_host_file(const std::string& path);

}  // namespace scriptrunner::platform

#endif  // SCRIPT_ENGINE_PLATFORM_HOST_FILES_H_
