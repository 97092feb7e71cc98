#include "desktop/core/atomic_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "desktop/core/shell_command.h"

namespace craftdeck {

namespace {

// A short name of fixed length in the target's folder: the same file system, so the rename
// is atomic, and any target name the file system accepts leaves room for it. A name that
// is taken is drawn again. The file is created like any new file (mode 0666 less the umask).
int create_temporary_beside(const std::string& path, std::string& temporary) {
  constexpr int kAttempts = 100;
  const std::string folder = path.substr(0, path.rfind('/') + 1);
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    temporary = folder + ".tmp-" + random_uuid_text().substr(0, 8);
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;  // errno is still EEXIST
}

}  // namespace

std::optional<std::string> write_file_atomically(const std::string& path,
                                                 std::string_view content) {
  if (path.empty() || path.back() == '/') return std::string(std::strerror(EISDIR));
  // The system would cut the name at a NUL and write another file than the one named.
  if (path.find('\0') != std::string::npos) return std::string(std::strerror(EINVAL));
  std::string temporary;
  const int fd = create_temporary_beside(path, temporary);
  if (fd < 0) return std::string(std::strerror(errno));
  std::size_t done = 0;
  int error = 0;
  while (done < content.size()) {
    const ssize_t n = ::write(fd, content.data() + done, content.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      error = errno;
      break;
    }
    done += static_cast<std::size_t>(n);
  }
  if (error == 0 && ::fsync(fd) != 0) error = errno;
  if (::close(fd) != 0 && error == 0) error = errno;
  if (error == 0 && ::rename(temporary.c_str(), path.c_str()) != 0) error = errno;
  if (error != 0) {
    ::unlink(temporary.c_str());
    return std::string(std::strerror(error));
  }
  return std::nullopt;
}

}  // namespace craftdeck
