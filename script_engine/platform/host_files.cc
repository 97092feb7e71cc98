/*
 * Reads a file in chunks of up to 16 KiB until read reports the end, so the size need not be known
 * beforehand; an empty file gives an empty string.
 */
#include "script_engine/platform/host_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace scriptrunner::platform {
namespace {

// Closes the descriptor on every way out.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  [[nodiscard]] int get() const { return fd_; }

 private:
  int fd_;
};

[[noreturn]] void throw_errno(const std::string& path) {
  // errno is taken while the descriptor is still open, since the close during unwinding could
  // change it.
  throw std::system_error(errno, std::generic_category(), path);
}

}  // namespace

std::string read_host_file(const std::string& path) {
  FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (file.get() < 0) throw_errno(path);
  std::string bytes;
  char chunk[16384];
  for (;;) {
    const ssize_t count = ::read(file.get(), chunk, sizeof(chunk));
    if (count == 0) return bytes;
    if (count < 0) {
      // A signal interrupted the read before any byte arrived, so it is tried again.
      if (errno == EINTR) continue;
      throw_errno(path);
    }
    bytes.append(chunk, static_cast<size_t>(count));
  }
}

}  // namespace scriptrunner::platform
