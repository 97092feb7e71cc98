/*
 * Starts and stops the processes that end-to-end tests need and reads back the files they leave.
 * An X_server supplies the display name, which a Child gets through its environment and a
 * Held_alt_key through its command line. Their destructors end and reap the processes, so the
 * server has to outlive whatever uses its display. The readers at the end turn a picture or a
 * settings file into plain values.
 */
#include "desktop/tests/e2e_support.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "desktop/core/shell_command.h"

// POSIX leaves this declaration to the program.
extern char** environ;

namespace craftdeck::testing {

namespace {

// The pointers lead into `texts`, which must stay alive and unchanged until the exec. The null at
// the end is how execve finds the end of the list.
std::vector<char*> pointers(std::vector<std::string>& texts) {
  std::vector<char*> result;
  for (std::string& text : texts) result.push_back(text.data());
  result.push_back(nullptr);
  return result;
}

}  // namespace

X_server::X_server() {
  int fds[2];
  // Close-on-exec keeps both ends of the pipe out of the server, apart from the copy made as
  // descriptor 3.
  if (::pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  pid_ = ::fork();
  if (pid_ == 0) {
    ::dup2(fds[1], 3);  // dup2 clears close-on-exec on the copy
    ::setpgid(0, 0);
    ::execlp("Xvfb", "Xvfb", "-displayfd", "3", "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
             "-noreset", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(fds[1]);
  std::string number;
  pollfd waiting{fds[0], POLLIN, 0};
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  // The number may arrive in pieces, so reading goes on until the newline that ends it.
  while (std::chrono::steady_clock::now() < deadline && number.find('\n') == std::string::npos) {
    if (::poll(&waiting, 1, 1000) <= 0) continue;
    char buffer[16];
    const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
    // This process has closed its writing end, so end of file means that the server exited or
    // could not be run; waiting longer is useless.
    if (n <= 0) break;
    number.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fds[0]);
  if (number.find('\n') == std::string::npos) throw std::runtime_error("Xvfb did not start");
  // An answer of "99\n" gives the display ":99".
  display_ = ":" + number.substr(0, number.find('\n'));
}

X_server::~X_server() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGTERM);
  ::waitpid(pid_, nullptr, 0);
}

Child::Child(const std::vector<std::string>& argv,
             const std::map<std::string, std::string>& extra) {
  std::vector<std::string> environment;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string text = *entry;
    // Inherited variables that `extra` also names are left out, so that no name occurs twice and
    // the value from `extra` counts.
    if (!extra.contains(text.substr(0, text.find('=')))) environment.push_back(text);
  }
  for (const auto& [name, value] : extra) environment.push_back(name + "=" + value);
  std::vector<std::string> arguments = argv;
  // Both lists are built before the fork, so the child has nothing to allocate between fork and
  // exec.
  std::vector<char*> argv_pointers = pointers(arguments);
  std::vector<char*> environment_pointers = pointers(environment);
  pid_ = ::fork();
  // The child leads a process group of its own, so the destructor can end its descendants with it.
  // execve does not search PATH: argv[0] must be a path. Status 127 tells that it could not be
  // run.
  if (pid_ == 0) {
    ::setpgid(0, 0);
    ::execve(argv_pointers[0], argv_pointers.data(), environment_pointers.data());
    ::_exit(127);
  }
}

Child::~Child() {
  // Also reaps a child that has ended, in which case nothing is killed.
  if (!running()) return;
  ::kill(-pid_, SIGKILL);
  ::waitpid(pid_, nullptr, 0);
}

// Asks without blocking and stores the status the first time the child is found to have ended. A
// process can be reaped just once, so later calls answer from status_.
bool Child::running() {
  if (status_ || pid_ <= 0) return false;
  int status = 0;
  if (::waitpid(pid_, &status, WNOHANG) != pid_) return true;
  // An end by signal is reported as shells do: SIGKILL, 9, gives 137.
  status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return false;
}

void Child::send_signal(int signal) {
  // Checked first, because the number of a reaped process may already belong to another one. The
  // signal goes to the child alone, not to its group.
  if (running()) ::kill(pid_, signal);
}

std::optional<int> Child::wait_for_exit(std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  // running() is what fills status_, so it comes first and is called even with a timeout of zero.
  // After a timeout status_ is still empty and the child goes on.
  while (running() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return status_;
}

Held_alt_key::Held_alt_key(const std::string& display, const std::string& ready_file)
    : helper_(::popen(
          (shell_quote(HOLD_ALT_KEY) + " " + shell_quote(display) + " " + shell_quote(ready_file))
              .c_str(),
          "w")) {
  // popen succeeds even if the shell cannot find the helper, so callers wait for the ready file to
  // know that the key is down.
  if (helper_ == nullptr) throw std::runtime_error("the Alt key helper did not start");
}

// pclose closes the pipe, which tells the helper to let go, and then waits for it to exit.
Held_alt_key::~Held_alt_key() { ::pclose(helper_); }

std::optional<Picture> read_ppm(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::string magic;
  Picture picture;
  int maximum = 0;
  if (!(in >> magic >> picture.width >> picture.height >> maximum) || magic != "P6" ||
      maximum != 255) {
    return std::nullopt;
  }
  in.get();  // the one white-space byte before the pixels
  // Three bytes for each pixel: 2 by 2 needs 12. The cast comes first so that the product is not
  // computed as int.
  picture.rgb.resize(static_cast<std::size_t>(picture.width) * picture.height * 3);
  // A file that ends before the last pixel is refused, not padded.
  if (!in.read(reinterpret_cast<char*>(picture.rgb.data()),
               static_cast<std::streamsize>(picture.rgb.size()))) {
    return std::nullopt;
  }
  return picture;
}

// A file that cannot be opened gives an empty map. "x=40" below "[windowFrame]" becomes
// "windowFrame.x" -> "40"; spaces are kept as they are, and a repeated key keeps its last value.
std::map<std::string, std::string> read_ini(const std::string& path) {
  std::map<std::string, std::string> values;
  std::ifstream in(path);
  std::string group;
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    if (line.front() == '[' && line.back() == ']') {
      group = line.substr(1, line.size() - 2);
      continue;
    }
    // Split at the first equals sign, so a value may contain more of them.
    const std::size_t equals = line.find('=');
    if (equals != std::string::npos) {
      values[group + "." + line.substr(0, equals)] = line.substr(equals + 1);
    }
  }
  return values;
}

}  // namespace craftdeck::testing
