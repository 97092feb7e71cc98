/*
 * Serves reads of one file through a POSIX descriptor and a position kept in the object rather
 * than in the kernel. read() and set_position() share that position. fd_ doubles as the open flag:
 * close() sets it to -1, after which check_open() makes read(), set_position() and size() throw.
 */
#include "router/src/rest_service/module_file_channel.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "utils/script_runner_exception.h"

namespace rest_service {

namespace {

using shcore::polyglot::Script_runner_exception;

[[noreturn]] void throw_io_error(const std::string& what) {
  throw Script_runner_exception("IOException", what + ": " + std::strerror(errno));
}

}  // namespace

ModuleFileChannel::ModuleFileChannel(const std::filesystem::path& path)
    : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {
  if (fd_ < 0) throw_io_error("Cannot open " + path.string());
}

ModuleFileChannel::~ModuleFileChannel() { close(); }

// May be called repeatedly; the destructor relies on this after an explicit close.
void ModuleFileChannel::close() {
  if (fd_ < 0) return;
  ::close(fd_);
  fd_ = -1;
}

void ModuleFileChannel::check_open() const {
  if (fd_ < 0) throw Script_runner_exception("IOException", "The channel is closed");
}

std::int64_t ModuleFileChannel::read(char* buffer, std::size_t length) {
  check_open();
  // pread returns 0 for a zero length too, which the code below would report as the end.
  if (length == 0) return 0;
  ssize_t count;
  do {
    count = ::pread(fd_, buffer, length, position_);
  } while (count < 0 && errno == EINTR);
  if (count < 0) throw_io_error("Cannot read");
  // -1 marks the end, also for a position set beyond it. A short read is no end: with 10 bytes
  // left, a length of 64 returns 10 and the next call -1.
  if (count == 0) return -1;
  position_ += count;
  return count;
}

std::int64_t ModuleFileChannel::write(const char* /*data*/, std::size_t /*length*/) {
  throw Script_runner_exception("UnsupportedOperationException", "Module files are read-only");
}

void ModuleFileChannel::set_position(std::int64_t position) {
  check_open();
  if (position < 0) {
    throw Script_runner_exception("IllegalArgumentException", "A position is never negative");
  }
  position_ = position;
}

std::int64_t ModuleFileChannel::size() {
  check_open();
  struct stat status {};
  if (::fstat(fd_, &status) != 0) throw_io_error("Cannot read the size");
  return status.st_size;
}

void ModuleFileChannel::truncate(std::int64_t /*size*/) {
  throw Script_runner_exception("UnsupportedOperationException", "Module files are read-only");
}

}  // namespace rest_service
