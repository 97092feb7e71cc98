// Records the reports that reach the error hook while an instance lives.
#ifndef QNSYS_TESTS_ERROR_HOOK_RECORDER_H_
#define QNSYS_TESTS_ERROR_HOOK_RECORDER_H_

#include <string>
#include <vector>

#include "qn_error.h"

namespace qnsys_test {

struct Report {
  unsigned number;
  std::string text;
  int flags;
};

class Error_hook_recorder {
 public:
  Error_hook_recorder() : previous_(error_handler_hook) {
    // The list is shared by all instances, so a new recorder empties it even while an outer one
    // lives.
    reports().clear();
    error_handler_hook = &record;
  }
  // Nested recorders must end in reverse order of creation, so that each puts back the hook it
  // found.
  ~Error_hook_recorder() { error_handler_hook = previous_; }
  Error_hook_recorder(const Error_hook_recorder&) = delete;
  Error_hook_recorder& operator=(const Error_hook_recorder&) = delete;

  // Static because the hook is a plain function without a context argument.
  static std::vector<Report>& reports() {
    static std::vector<Report> recorded;
    return recorded;
  }

 private:
  static void record(unsigned number, const char* text, int flags) {
    reports().push_back({number, text, flags});
  }

  qn_error_handler_fn previous_;
};

}  // namespace qnsys_test

#endif  // QNSYS_TESTS_ERROR_HOOK_RECORDER_H_
