// Running the test build of the program under a private X server, for end-to-end tests.
#ifndef DESKTOP_TESTS_E2E_SUPPORT_H_
#define DESKTOP_TESTS_E2E_SUPPORT_H_

#include <sys/types.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace craftdeck::testing {

// An Xvfb server on a display number of its own choice (-displayfd, so that parallel tests
// never race for one). Stopped at destruction.
class X_server {
 public:
  X_server();
  ~X_server();
  X_server(const X_server&) = delete;
  X_server& operator=(const X_server&) = delete;
  [[nodiscard]] const std::string& display() const { return display_; }

 private:
  pid_t pid_ = -1;
  std::string display_;
};

// A child process with the given arguments and this process's environment plus `extra`.
// Killed at destruction if it still runs.
class Child {
 public:
  Child(const std::vector<std::string>& argv, const std::map<std::string, std::string>& extra);
  ~Child();
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  // The exit status, or nothing when the child still ran after `timeout` (or was killed).
  [[nodiscard]] std::optional<int> wait_for_exit(std::chrono::milliseconds timeout);
  [[nodiscard]] bool running();
  void send_signal(int signal);

 private:
  pid_t pid_ = -1;
  std::optional<int> status_;
};

// The Alt key held down on an X server for the object's lifetime, by a helper process that
// writes `ready_file` once the server has the press.
class Held_alt_key {
 public:
  Held_alt_key(const std::string& display, const std::string& ready_file);
  ~Held_alt_key();
  Held_alt_key(const Held_alt_key&) = delete;
  Held_alt_key& operator=(const Held_alt_key&) = delete;

 private:
  FILE* helper_;  // the helper's standard input: it lets go when this closes
};

// A binary PPM picture.
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<unsigned char> rgb;
};
[[nodiscard]] std::optional<Picture> read_ppm(const std::string& path);

// The values of an INI file as "group.key" -> value.
[[nodiscard]] std::map<std::string, std::string> read_ini(const std::string& path);

}  // namespace craftdeck::testing

#endif  // DESKTOP_TESTS_E2E_SUPPORT_H_
