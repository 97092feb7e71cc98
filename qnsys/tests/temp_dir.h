// A temporary directory that a test owns.
#ifndef QNSYS_TESTS_TEMP_DIR_H_
#define QNSYS_TESTS_TEMP_DIR_H_

#include <string>

namespace qnsys_test {

// Creates a fresh directory under the system's temporary directory and removes it, with
// everything in it, when destroyed.
class Temp_dir {
 public:
  Temp_dir();
  ~Temp_dir();
  Temp_dir(const Temp_dir&) = delete;
  Temp_dir& operator=(const Temp_dir&) = delete;

  const std::string& path() const { return path_; }
  // path() + "/" + name
  std::string file(const std::string& name) const { return path_ + "/" + name; }
  // Writes a file of the given contents; returns its path.
  std::string write(const std::string& name, const std::string& contents) const;

 private:
  std::string path_;
};

}  // namespace qnsys_test

#endif  // QNSYS_TESTS_TEMP_DIR_H_
