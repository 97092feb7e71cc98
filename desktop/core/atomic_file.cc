#include "desktop/core/atomic_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "desktop/core/shell_command.h"

namespace craftdeck {

std::optional<std::string> write_file_atomically(const std::string& path,
                                                 std::string_view content) {
  if (path.empty() || path.back() == '/') return std::string(std::strerror(EISDIR));
  // The system would cut the name at a NUL and write another file than the one named.
  if (path.find('\0') != std::string::npos) return std::string(std::strerror(EINVAL));
  // A random name beside the target: same file system, so the rename is atomic. The file
  // is created like any new file (mode 0666 less the umask).
  const std::string temporary = path + ".tmp-" + random_uuid_text().substr(0, 8);
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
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
