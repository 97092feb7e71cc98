// A file system in memory for tests of languages that load modules: files by absolute
// path, a log of every call that reaches it or its channels, and failures planted on
// chosen operations. Thread-safe, so several script threads may share one.
#ifndef ROUTER_SRC_SCRIPT_RUNNER_SRC_LANGUAGES_TESTS_MEMORY_FILE_SYSTEM_H_
#define ROUTER_SRC_SCRIPT_RUNNER_SRC_LANGUAGES_TESTS_MEMORY_FILE_SYSTEM_H_

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "native_wrappers/polyglot_file_system_wrapper.h"
#include "native_wrappers/polyglot_seekable_channel_wrapper.h"

namespace shcore::polyglot::test {

// What the calls share: the files, the log and the planted failures.
struct Memory_files {
  std::mutex mutex;
  std::map<std::string, std::shared_ptr<std::string>> files;
  std::set<std::string> directories;
  std::map<std::string, std::int64_t> reported_sizes;
  // (operation, path) -> (failure type, message).
  std::map<std::pair<std::string, std::string>, std::pair<const char*, std::string>> failures;
  std::vector<std::string> calls;

  // Logs the call "<operation> <argument>" and throws the failure planted for it.
  void enter(const std::string& operation, const std::string& path, const std::string& more = {});
};

class Memory_file_system : public IFile_system {
 public:
  Memory_file_system() : m_files(std::make_shared<Memory_files>()) {}

  void add_file(const std::string& path, std::string contents);
  // The contents of a file; empty when there is none.
  [[nodiscard]] std::optional<std::string> contents(const std::string& path) const;
  [[nodiscard]] bool has_directory(const std::string& path) const;
  // Channels of `path` report `size` instead of the length of the contents.
  void report_size(const std::string& path, std::int64_t size);
  // `operation` (as logged) on `path` throws a Script_runner_exception of `type`.
  void fail(const std::string& operation, const std::string& path, const char* type,
            std::string message);

  // Every call so far, in order: "<operation> <path>[ <more>]" (channel calls name the
  // channel's path).
  [[nodiscard]] std::vector<std::string> calls() const;
  void clear_calls();

  // "file://<path>" gives the path; any other URI throws an "IOException".
  std::string parse_uri_path(const std::string& uri) override;
  std::string parse_string_path(const std::string& path) override;
  // Read and write are allowed on files; execute nowhere. A missing file is a
  // "NoSuchFileException" named after it.
  void check_access(const std::string& path, std::int64_t modes) override;
  void create_directory(const std::string& path) override;
  void remove(const std::string& path) override;
  std::shared_ptr<ISeekable_channel> new_byte_channel(const std::string& path) override;
  // Prefixes "/" to a relative path.
  std::string to_absolute_path(const std::string& path) override;
  // The normalized path; it need not exist.
  std::string to_real_path(const std::string& path) override;

 private:
  std::shared_ptr<Memory_files> m_files;
};

// A channel over one file of a Memory_file_system; writes change the file.
class Memory_channel : public ISeekable_channel {
 public:
  Memory_channel(std::shared_ptr<Memory_files> files, std::string path,
                 std::shared_ptr<std::string> contents, std::optional<std::int64_t> size)
      : m_files(std::move(files)),
        m_path(std::move(path)),
        m_contents(std::move(contents)),
        m_reported_size(size) {}

  [[nodiscard]] bool is_open() const override;
  void close() override;
  // -1 at the end.
  std::int64_t read(char* buffer, std::size_t length) override;
  std::int64_t write(const char* data, std::size_t length) override;
  [[nodiscard]] std::int64_t position() override;
  void set_position(std::int64_t position) override;
  [[nodiscard]] std::int64_t size() override;
  void truncate(std::int64_t size) override;

 private:
  std::shared_ptr<Memory_files> m_files;
  std::string m_path;
  std::shared_ptr<std::string> m_contents;
  std::optional<std::int64_t> m_reported_size;
  std::int64_t m_position = 0;
  bool m_open = true;
};

}  // namespace shcore::polyglot::test

#endif  // ROUTER_SRC_SCRIPT_RUNNER_SRC_LANGUAGES_TESTS_MEMORY_FILE_SYSTEM_H_
