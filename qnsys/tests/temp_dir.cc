/*
 * Creates a uniquely named directory, writes test files into it and deletes the tree on
 * destruction.
 */
#include "qnsys/tests/temp_dir.h"

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace qnsys_test {

Temp_dir::Temp_dir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "qnsys-test-XXXXXX").string();
  // mkdtemp replaces the X characters in place, so pattern holds the real path afterwards.
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

Temp_dir::~Temp_dir() {
  std::error_code ignored;
  // Restores owner access a test may have removed; the error_code overloads keep the destructor
  // from throwing.
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ignored);
  std::filesystem::remove_all(path_, ignored);
}

std::string Temp_dir::write(const std::string& name, const std::string& contents) const {
  const std::string target = file(name);
  std::ofstream(target, std::ios::binary) << contents;
  return target;
}

}  // namespace qnsys_test
