// Helpers shared by the desktop tests: temporary directories, files, and polling.
#ifndef DESKTOP_TESTS_TEST_SUPPORT_H_
#define DESKTOP_TESTS_TEST_SUPPORT_H_

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace craftdeck::testing {

// A fresh directory, removed with everything in it at destruction.
class Temp_dir {
 public:
  Temp_dir();
  ~Temp_dir();
  Temp_dir(const Temp_dir&) = delete;
  Temp_dir& operator=(const Temp_dir&) = delete;
  [[nodiscard]] const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// Points HOME and XDG_CONFIG_HOME into a fresh temporary directory for its lifetime.
class Home_scope {
 public:
  Home_scope();
  ~Home_scope();
  [[nodiscard]] const std::filesystem::path& home() const { return dir_.path(); }

 private:
  Temp_dir dir_;
  std::optional<std::string> old_home_;
  std::optional<std::string> old_config_;
};

// A home directory that a death test's child process shares with its parent. The parent
// makes it; the child (a fresh run of the same test) is handed it through the environment.
// Both point HOME and XDG_CONFIG_HOME at it for the object's lifetime.
class Shared_home {
 public:
  Shared_home();
  ~Shared_home();
  Shared_home(const Shared_home&) = delete;
  Shared_home& operator=(const Shared_home&) = delete;
  [[nodiscard]] const std::filesystem::path& home() const { return home_; }

 private:
  std::optional<Temp_dir> own_;  // in the parent only
  std::filesystem::path home_;
  std::optional<std::string> old_home_;
  std::optional<std::string> old_config_;
};

[[nodiscard]] std::string read_file(const std::filesystem::path& path);
void write_file(const std::filesystem::path& path, const std::string& content);

// Polls `condition` every 20 ms until it holds or `timeout` passes; returns its last value.
[[nodiscard]] bool wait_until(const std::function<bool()>& condition,
                              std::chrono::milliseconds timeout);

}  // namespace craftdeck::testing

#endif  // DESKTOP_TESTS_TEST_SUPPORT_H_
