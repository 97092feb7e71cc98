/*
 * Gives tests a temporary folder and a child process, both cleaned up by their destructors.
 * Subprocess sends the child's standard output and error into one pipe, and read_some moves what
 * arrives into output_, where wait_for_line searches it. The waiting methods read until the pipe
 * ends and then reap the child; the stored status_ keeps it from being reaped or signalled again.
 */
#include "router/harness/tests/test_support.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <system_error>

extern char** environ;

namespace quarn_test {

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "quarn-test-XXXXXX").string();
  // mkdtemp overwrites the X's in place, so it needs a writable buffer and leaves the final path
  // in it.
  if (mkdtemp(pattern.data()) == nullptr) {
    throw std::system_error(errno, std::generic_category(), "mkdtemp");
  }
  path_ = pattern;
}

TempDir::~TempDir() {
  // The overload with an error code does not throw on a failed removal, as a destructor requires.
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

std::filesystem::path TempDir::write(const std::string& name, std::string_view text) const {
  const auto file = path_ / name;
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
  if (!out) throw std::runtime_error("cannot write " + file.string());
  return file;
}

Subprocess::Subprocess(const std::vector<std::string>& args) {
  int fds[2];
  // O_CLOEXEC closes both original ends in the child; the copies made by dup2 do not inherit the
  // flag and stay open.
  if (pipe2(fds, O_CLOEXEC) != 0) throw std::system_error(errno, std::generic_category(), "pipe");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, fds[1], STDERR_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  // The child starts with no signal blocked, whatever the test's threads hold.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);

  std::vector<char*> argv;
  for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  // posix_spawnp returns its error instead of setting errno.
  const int error = posix_spawnp(&pid_, argv[0], &actions, &attributes, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  // If the parent kept its write end open, the pipe would never report its end after the child
  // exits.
  close(fds[1]);
  if (error != 0) {
    close(fds[0]);
    throw std::system_error(error, std::generic_category(), "posix_spawn " + args.front());
  }
  output_fd_ = fds[0];
}

Subprocess::~Subprocess() {
  if (!status_ && pid_ > 0) {
    kill(pid_, SIGKILL);
    int status = 0;
    // Collects the killed child so that no zombie remains.
    waitpid(pid_, &status, 0);
  }
  if (output_fd_ >= 0) close(output_fd_);
}

// True means the caller may try again, also after an interrupted call. False means the deadline
// passed, the output ended or reading failed.
bool Subprocess::read_some(std::chrono::steady_clock::time_point deadline) {
  if (output_fd_ < 0) return false;
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
      deadline - std::chrono::steady_clock::now());
  if (left.count() <= 0) return false;
  pollfd fd{output_fd_, POLLIN, 0};
  const int ready = poll(&fd, 1, static_cast<int>(left.count()));
  if (ready <= 0) return ready < 0 && errno == EINTR;
  char buffer[4096];
  const ssize_t n = read(output_fd_, buffer, sizeof buffer);
  if (n < 0 && errno == EINTR) return true;
  if (n <= 0) {
    close(output_fd_);
    // Marks the output as ended, which lets wait_for tell a finished child from an expired limit.
    output_fd_ = -1;
    return false;
  }
  output_.append(buffer, static_cast<size_t>(n));
  return true;
}

std::optional<std::string> Subprocess::wait_for_line(std::string_view text,
                                                     std::chrono::seconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    size_t end;
    // Only complete lines are examined, each once. With "ab\ncd" the line "ab" is checked and
    // scanned_ becomes 3; "cd" waits for its newline. A later call goes on from there.
    while ((end = output_.find('\n', scanned_)) != std::string::npos) {
      std::string line = output_.substr(scanned_, end - scanned_);
      scanned_ = end + 1;
      if (line.find(text) != std::string::npos) return line;
    }
    if (!read_some(deadline)) return std::nullopt;
  }
}

void Subprocess::send_signal(int signal) {
  // Once the child is reaped its pid may belong to another process, so no signal is sent.
  if (!status_ && pid_ > 0) kill(pid_, signal);
}

int Subprocess::wait() {
  if (status_) return *status_;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  // Reading on keeps the child from blocking on a full pipe.
  while (read_some(deadline)) {
  }
  return reap();
}

std::optional<int> Subprocess::wait_for(std::chrono::milliseconds limit) {
  if (status_) return status_;
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (read_some(deadline)) {
  }
  // The output closes when the child exits; until then it is still running.
  if (output_fd_ >= 0) return std::nullopt;
  return reap();
}

int Subprocess::reap() {
  int status = 0;
  while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
  // Death by a signal is told as a shell does: SIGTERM, 15, gives 143.
  status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return *status_;
}

int run(const std::vector<std::string>& args, std::string* output) {
  Subprocess child(args);
  const int status = child.wait();
  // Copied after wait(), when the output has been collected.
  if (output != nullptr) *output = child.output();
  return status;
}

}  // namespace quarn_test
