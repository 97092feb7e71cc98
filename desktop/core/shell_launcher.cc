/*
 * Picks a local port, starts the backend through a login shell and polls that port until it
 * answers. launchShell starts the one worker thread, whose run() spawns the child, attaches an
 * Output_pump, calls wait_until_ready and posts the result through deliver. mutex_ guards child_,
 * pump_ and terminating_, which the worker shares with terminate() and the queries. terminate()
 * ends the wait through stop_wait_, the destructor through the stop token. Connecting and waiting
 * for output are done without the mutex, so that callers are not held up.
 */
#include "desktop/core/shell_launcher.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <pthread.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "desktop/core/logger.h"
#include "desktop/core/shell_command.h"
#include "desktop/core/user_paths.h"

namespace craftdeck {

namespace {

constexpr std::chrono::milliseconds kPollInterval{100};
// How long the output of a child that has exited may take to reach the log.
constexpr std::chrono::milliseconds kExitedOutputGrace{2000};
constexpr const char* kLaunchPath = "/bin/bash";

class Socket {
 public:
  explicit Socket(int fd) : fd_(fd) {}
  ~Socket() {
    if (fd_ >= 0) ::close(fd_);
  }
  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;
  [[nodiscard]] int get() const { return fd_; }

 private:
  int fd_;
};

}  // namespace

std::string default_resource_directory() {
  std::error_code error;
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
  // When the link cannot be read the result is relative and so depends on the working directory.
  if (error) return "../share/quarn-shell-craftdeck";
  return (program.parent_path() / ".." / "share" / "quarn-shell-craftdeck").lexically_normal();
}

std::optional<std::string> findBundledBinary(const std::string& resource_directory,
                                             const std::string& named,
                                             const std::string& inSubdirectory) {
  const std::filesystem::path path =
      std::filesystem::path(resource_directory) / inSubdirectory / "bin" / named;
  std::error_code error;
  // The overload with an error code does not throw; a missing or unreachable file just gives no
  // result.
  if (!std::filesystem::is_regular_file(path, error)) return std::nullopt;
  return path.string();
}

std::uint16_t probe_free_port() {
  const Socket probe(::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP));
  if (probe.get() < 0) {
    std::printf("Error creating socket: %d\n", errno);
    std::fflush(stdout);
    return kFixedPort;
  }
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_PASSIVE;
  addrinfo* found = nullptr;
  std::uint16_t port = kFixedPort;
  // With no node name AI_PASSIVE gives the wildcard address, and service 0 lets the system pick a
  // free port, which getsockname then reports.
  if (::getaddrinfo(nullptr, "0", &hints, &found) == 0 && found != nullptr) {
    sockaddr_in bound{};
    socklen_t length = sizeof bound;
    if (::bind(probe.get(), found->ai_addr, found->ai_addrlen) == 0 &&
        ::listen(probe.get(), 1) == 0 &&
        ::getsockname(probe.get(), reinterpret_cast<sockaddr*>(&bound), &length) == 0) {
      port = ntohs(bound.sin_port);
    }
  }
  if (found != nullptr) ::freeaddrinfo(found);
  ::shutdown(probe.get(), SHUT_RDWR);
  return port;
}

bool port_accepts_connections(std::uint16_t port, std::chrono::milliseconds timeout) {
  const Socket attempt(::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_TCP));
  if (attempt.get() < 0) return false;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = ::inet_addr("127.0.0.1");
  if (::connect(attempt.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
    return true;
  }
  // EINPROGRESS means that the non-blocking connect is still under way; any other error ends the
  // attempt at once.
  if (errno != EINPROGRESS) return false;
  pollfd waiting{attempt.get(), POLLOUT, 0};
  if (::poll(&waiting, 1, static_cast<int>(timeout.count())) != 1) return false;
  int error = 0;
  socklen_t length = sizeof error;
  // A refused connection also ends the poll, so SO_ERROR is what tells success from failure.
  return ::getsockopt(attempt.get(), SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0;
}

Shell_launcher::Shell_launcher(Process_spawner& spawner, Main_thread_dispatcher& main_thread,
                               Options options)
    : spawner_(spawner), main_thread_(main_thread), options_(std::move(options)) {}

// The stop request also wakes stop_wait_, which was given the token. The child is not asked to
// terminate here; that is left to terminate().
Shell_launcher::~Shell_launcher() {
  if (thread_.joinable()) {
    thread_.request_stop();
    thread_.join();
  }
}

void Shell_launcher::launchShell(bool debug, std::string token, Completion completion) {
  // Only the destructor joins thread_, so it stays joinable after run() ends and a second call
  // does nothing, not even calling its completion.
  if (thread_.joinable()) return;
  thread_ =
      std::jthread([this, debug, token = std::move(token), completion = std::move(completion)](
                       std::stop_token stop) { run(stop, debug, token, completion); });
  pthread_setname_np(thread_.native_handle(), "ShellLaunch");
}

void Shell_launcher::terminate() {
  std::lock_guard lock(mutex_);
  // Flag and child are handled under one lock: either the child exists and is signalled here, or
  // run() sees terminating_ before spawning and starts none.
  terminating_ = true;
  if (child_) child_->terminate();
  stop_wait_.notify_all();
}

bool Shell_launcher::is_running() const {
  std::lock_guard lock(mutex_);
  return child_ && child_->is_running();
}

std::optional<int> Shell_launcher::backend_pid() const {
  std::lock_guard lock(mutex_);
  if (!child_) return std::nullopt;
  return child_->pid();
}

bool Shell_launcher::wait_for_output_end(std::chrono::milliseconds timeout) {
  // Only the pointer is fetched under the mutex, because holding it during the wait would block
  // terminate(). pump_ is never reset, so the pointer stays valid while the launcher lives.
  Output_pump* pump = nullptr;
  {
    std::lock_guard lock(mutex_);
    pump = pump_.get();
  }
  return pump == nullptr || pump->wait_until_closed(timeout);
}

void Shell_launcher::deliver(const Completion& completion, Launch_result result) {
  // The posted work holds its own copies and does not use the launcher, which may be gone when it
  // runs.
  main_thread_.post([completion, result = std::move(result)] { completion(result); });
}

void Shell_launcher::run(std::stop_token stop, bool debug, const std::string& token,
                         const Completion& completion) {
  if (debug) {
    deliver(completion, kFixedPort);
    return;
  }
  const std::uint16_t port = probe_free_port();
  // Without a bundled file the bare name is left to the PATH of the login shell.
  const std::string program =
      findBundledBinary(options_.resource_directory, "quarnsh", "shell").value_or("quarnsh");
  const std::vector<std::string> argv = {kLaunchPath, "-l", "-c",
                                         backend_command_text(program, port, token)};
  const std::vector<std::string> environment = {"QUARNSH_USER_CONFIG_HOME=" +
                                                program_data_directory()};
  // Taken before the spawn, so the shell's own start-up counts against the deadline.
  const auto deadline = std::chrono::steady_clock::now() + options_.deadline;
  Output_pump* pump = nullptr;
  {
    std::lock_guard lock(mutex_);
    if (terminating_ || stop.stop_requested()) return;
    try {
      child_ = spawner_.spawn(argv, environment);
    } catch (const Spawn_error& error) {
      const std::string message =
          std::string("Failed to start ") + kLaunchPath + ": " + error.what();
      Logger::write(LogEvent::error, message);
      // post() does not run the work inside the call, so a completion that calls back into the
      // launcher cannot deadlock on the mutex_ held here.
      deliver(completion, ShellLaunchError{message});
      return;
    }
    // The pump reads descriptors that child_ keeps open; pump_ is declared after child_ and so is
    // destroyed first.
    pump_ = std::make_unique<Output_pump>(child_->stdout_fd(), child_->stderr_fd());
    pump = pump_.get();
  }
  Outcome outcome = wait_until_ready(stop, port, deadline);
  {
    // A child that ends because the program quits has not failed, and a port that opened
    // after the quit began is no longer wanted: nothing is delivered for either.
    std::lock_guard lock(mutex_);
    if (terminating_) outcome = Outcome::stopped;
  }
  if (outcome == Outcome::exited) {
    // The child's last words explain the failure: let them reach the log first.
    [[maybe_unused]] const bool closed = pump->wait_until_closed(kExitedOutputGrace);
  }
  pump->stop_logging();
  switch (outcome) {
    case Outcome::ready:
      deliver(completion, port);
      break;
    case Outcome::exited:
      deliver(completion,
              ShellLaunchError{"An error occurred launching the shell backend, see log for more "
                               "details: " +
                               Logger::getLogPath()});
      break;
    case Outcome::timed_out:
      deliver(completion, ShellLaunchError{"Timeout waiting for shell process to start."});
      break;
    case Outcome::stopped:
      break;
  }
}

Shell_launcher::Outcome Shell_launcher::wait_until_ready(
    std::stop_token stop, std::uint16_t port, std::chrono::steady_clock::time_point deadline) {
  for (;;) {
    // Tried without the mutex. One round takes about 200 ms at most: up to 100 for the attempt and
    // 100 for the pause.
    if (port_accepts_connections(port, kPollInterval)) return Outcome::ready;
    std::unique_lock lock(mutex_);
    if (!child_->is_running()) return Outcome::exited;
    // wait_for returns the predicate's value, which is false when the stop token woke it, hence
    // the separate stop test.
    if (terminating_ ||
        stop_wait_.wait_for(lock, stop, kPollInterval, [&] { return terminating_; }) ||
        stop.stop_requested()) {
      return Outcome::stopped;
    }
    // The last attempt is the one before the pause that crosses the deadline.
    if (std::chrono::steady_clock::now() >= deadline) return Outcome::timed_out;
  }
}

}  // namespace craftdeck
