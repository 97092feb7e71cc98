// A charset loader for tests: files come from memory, reports are recorded with their texts,
// and lasting allocations are counted (and can be made to fail).
#ifndef CHARSET_TESTS_TEST_CHARSET_LOADER_H_
#define CHARSET_TESTS_TEST_CHARSET_LOADER_H_

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "qn_charset_loader.h"

namespace charset_test {

struct Loader_report {
  loglevel level;
  unsigned code;
  std::string text;
};

class Test_charset_loader : public QN_CHARSET_LOADER {
 public:
  void report(loglevel level, unsigned code, ...) override {
    // The two texts the charset reader reports under.
    const char* format = code == 85 ? "%s." : code == 90 ? "Unknown LDML tag: '%.*s'." : "";
    char text[1100];
    va_list arguments;
    va_start(arguments, code);
    std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    reports.push_back({level, code, text});
  }

  void* load_file(const char* path, size_t* size) override {
    loaded.push_back(path);
    if (before_load) before_load();
    const auto file = files.find(path);
    if (file == files.end()) return nullptr;
    void* copy = std::malloc(file->second.size() + 1);
    std::memcpy(copy, file->second.data(), file->second.size());
    *size = file->second.size();
    return copy;
  }

  void* alloc_lasting(size_t size) override {
    if (lasting_left == 0) return nullptr;
    if (lasting_left > 0) --lasting_left;
    ++lasting_allocations;
    return QN_CHARSET_LOADER::alloc_lasting(size);
  }

  // Texts by path.
  std::map<std::string, std::string> files;
  // Called at every load_file, before the file is looked up.
  std::function<void()> before_load;
  std::vector<std::string> loaded;
  std::vector<Loader_report> reports;
  std::atomic<int> lasting_allocations{0};
  // Lasting allocations that may still succeed; negative: no limit.
  int lasting_left = -1;
};

}  // namespace charset_test

#endif  // CHARSET_TESTS_TEST_CHARSET_LOADER_H_
