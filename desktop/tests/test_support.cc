/*
 * Gives tests throwaway directories, a redirected home, and file and polling helpers. Both home
 * classes save HOME and XDG_CONFIG_HOME in their initialiser lists, before the constructor body
 * overwrites them, and put them back on destruction. The environment belongs to the whole process,
 * so overlapping objects must be destroyed in reverse order of creation.
 */
#include "desktop/tests/test_support.h"

#include <stdlib.h>

#include <fstream>
#include <iterator>
#include <stdexcept>
#include <thread>

namespace craftdeck::testing {

namespace {

// Copies the text, since a later setenv() may invalidate getenv()'s pointer. An unset variable
// gives nullopt, which restore() turns back into unset and not into an empty value.
std::optional<std::string> getenv_copy(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

void restore(const char* name, const std::optional<std::string>& value) {
  if (value) {
    setenv(name, value->c_str(), 1);
  } else {
    unsetenv(name);
  }
}

}  // namespace

Temp_dir::Temp_dir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "craftdeck-test-XXXXXX").string();
  // mkdtemp writes the chosen name over the six X's, so `pattern` afterwards holds the real path.
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

Temp_dir::~Temp_dir() {
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

Home_scope::Home_scope()
    : old_home_(getenv_copy("HOME")), old_config_(getenv_copy("XDG_CONFIG_HOME")) {
  setenv("HOME", dir_.path().c_str(), 1);
  setenv("XDG_CONFIG_HOME", (dir_.path() / "config").c_str(), 1);
}

Home_scope::~Home_scope() {
  restore("HOME", old_home_);
  restore("XDG_CONFIG_HOME", old_config_);
}

namespace {
constexpr const char* kSharedHomeVariable = "CRAFTDECK_TEST_SHARED_HOME";
}  // namespace

Shared_home::Shared_home()
    : old_home_(getenv_copy("HOME")), old_config_(getenv_copy("XDG_CONFIG_HOME")) {
  // Set only when a parent process, or an enclosing object, has already made the directory.
  if (const char* inherited = std::getenv(kSharedHomeVariable)) {
    home_ = inherited;
  } else {
    own_.emplace();
    home_ = own_->path();
    setenv(kSharedHomeVariable, home_.c_str(), 1);
  }
  setenv("HOME", home_.c_str(), 1);
  setenv("XDG_CONFIG_HOME", (home_ / "config").c_str(), 1);
}

Shared_home::~Shared_home() {
  // Only the owner withdraws the variable; its directory goes when `own_` is destroyed after this
  // body.
  if (own_) unsetenv(kSharedHomeVariable);
  restore("HOME", old_home_);
  restore("XDG_CONFIG_HOME", old_config_);
}

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  // A file that cannot be opened reads as an empty string.
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void write_file(const std::filesystem::path& path, const std::string& content) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary);
  out << content;
}

bool wait_until(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!condition()) {
    // One last check, so a condition that came true during the final sleep still counts.
    if (std::chrono::steady_clock::now() >= deadline) return condition();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

}  // namespace craftdeck::testing
