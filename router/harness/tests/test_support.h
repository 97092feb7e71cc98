// Helpers for tests that run programs or need files: a temporary folder and a child
// process whose merged standard output and error the test reads.

#ifndef ROUTER_HARNESS_TESTS_TEST_SUPPORT_H_
#define ROUTER_HARNESS_TESTS_TEST_SUPPORT_H_

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quarn_test {

// A fresh folder, removed with its contents on destruction.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  [[nodiscard]] const std::filesystem::path& path() const { return path_; }
  // Writes `text` into the file `name` of the folder and answers its path.
  std::filesystem::path write(const std::string& name, std::string_view text) const;

 private:
  std::filesystem::path path_;
};

class Subprocess {
 public:
  explicit Subprocess(const std::vector<std::string>& args);
  ~Subprocess();  // kills a child that still runs
  Subprocess(const Subprocess&) = delete;
  Subprocess& operator=(const Subprocess&) = delete;

  // Reads output until a line holds `text`; answers that line, or nothing when the child
  // closed its output or the time ran out first.
  std::optional<std::string> wait_for_line(std::string_view text,
                                           std::chrono::seconds limit = std::chrono::seconds(30));
  void send_signal(int signal);
  // Reads the rest of the output and answers the exit status (128 + signal number when a
  // signal ended the child).
  int wait();
  // The same, or nothing when the child has not closed its output within `limit`.
  std::optional<int> wait_for(std::chrono::milliseconds limit);
  [[nodiscard]] pid_t pid() const { return pid_; }
  [[nodiscard]] const std::string& output() const { return output_; }

 private:
  bool read_some(std::chrono::steady_clock::time_point deadline);
  int reap();

  pid_t pid_ = -1;
  int output_fd_ = -1;
  std::string output_;
  size_t scanned_ = 0;  // output_ before this offset holds no wanted line
  std::optional<int> status_;
};

// Runs a program to its end; answers its exit status and its merged output.
int run(const std::vector<std::string>& args, std::string* output);

}  // namespace quarn_test

#endif  // ROUTER_HARNESS_TESTS_TEST_SUPPORT_H_
