// A module file opened for reading, as the engine reads it: a position that reads move on,
// a size, and no writing or truncating ("UnsupportedOperationException").
//
// Used by one thread at a time (the script that loads the module).

#ifndef ROUTER_SRC_REST_SERVICE_MODULE_FILE_CHANNEL_H_
#define ROUTER_SRC_REST_SERVICE_MODULE_FILE_CHANNEL_H_

#include <cstddef>
#include <cstdint>
#include <filesystem>

#include "native_wrappers/polyglot_seekable_channel_wrapper.h"

namespace rest_service {

class ModuleFileChannel : public shcore::polyglot::ISeekable_channel {
 public:
  // Throws "IOException" when the file cannot be opened.
  explicit ModuleFileChannel(const std::filesystem::path& path);
  ~ModuleFileChannel() override;
  ModuleFileChannel(const ModuleFileChannel&) = delete;
  ModuleFileChannel& operator=(const ModuleFileChannel&) = delete;

  [[nodiscard]] bool is_open() const override { return fd_ >= 0; }
  void close() override;
  std::int64_t read(char* buffer, std::size_t length) override;
  std::int64_t write(const char* data, std::size_t length) override;
  [[nodiscard]] std::int64_t position() override { return position_; }
  void set_position(std::int64_t position) override;
  [[nodiscard]] std::int64_t size() override;
  void truncate(std::int64_t size) override;

 private:
  void check_open() const;

  int fd_ = -1;
  std::int64_t position_ = 0;
};

}  // namespace rest_service

#endif  // ROUTER_SRC_REST_SERVICE_MODULE_FILE_CHANNEL_H_
