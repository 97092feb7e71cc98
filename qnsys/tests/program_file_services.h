// The file services that a program linking qn_rm_dir_w_symlink supplies, over the real file
// system, with a record of how they were called and a switch that makes deletion fail.
#ifndef QNSYS_TESTS_PROGRAM_FILE_SERVICES_H_
#define QNSYS_TESTS_PROGRAM_FILE_SERVICES_H_

#include <string>
#include <vector>

namespace qnsys_test {

struct File_service_calls {
  std::vector<int> readlink_flags;
  std::vector<std::string> deleted;  // paths handed to qn_delete
  std::vector<int> delete_flags;
  bool fail_delete = false;  // qn_delete answers -1 (EPERM) without deleting
};

// Cleared by each fixture that uses it.
File_service_calls& file_service_calls();

}  // namespace qnsys_test

#endif  // QNSYS_TESTS_PROGRAM_FILE_SERVICES_H_
