// A charset loader for tests: files come from memory, reports are recorded with their texts,
// and lasting allocations and the init slots' blocks are counted (and can be made to fail).
#ifndef CHARSET_TESTS_TEST_CHARSET_LOADER_H_
#define CHARSET_TESTS_TEST_CHARSET_LOADER_H_

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <set>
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
    const char* format = "";
    switch (code) {
      case 85: format = "%s."; break;
      case 86: format = "Failed to reset before a primary ignorable character %s."; break;
      case 87: format = "Failed to reset before a tertiary ignorable character %s."; break;
      case 88: format = "Shift character out of range: %s."; break;
      case 89: format = "Reset character out of range: %s."; break;
      case 90: format = "Unknown LDML tag: '%.*s'."; break;
      case 91: format = "Failed to reset before a secondary ignorable character %s."; break;
      default: break;
    }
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

  // Blocks for the init slots; the block numbered fail_block (from 0) is refused.
  void* alloc_block(size_t size) override {
    if (block_allocations++ == fail_block) return nullptr;
    void* block = QN_CHARSET_LOADER::alloc_block(size);
    if (block != nullptr) live_blocks.insert(block);
    return block;
  }

  void free_block(void* block) override {
    if (block == nullptr) return;
    ++blocks_freed;
    live_blocks.erase(block);
    QN_CHARSET_LOADER::free_block(block);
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
  int block_allocations = 0;
  int blocks_freed = 0;
  int fail_block = -1;
  std::set<void*> live_blocks;  // allocated and not yet freed
};

}  // namespace charset_test

#endif  // CHARSET_TESTS_TEST_CHARSET_LOADER_H_
