// The file-system and seekable byte-channel proxies. A context given the file system reads
// its modules through it: paths are parsed, made absolute and real, checked for read access
// and read through a byte channel, all by the creator's callbacks; the host's own files are
// never touched.
#ifndef SCRIPT_ENGINE_PROXY_FILE_SYSTEM_H_
#define SCRIPT_ENGINE_PROXY_FILE_SYSTEM_H_

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "script_engine/file_system_object.h"
#include "script_engine/native_data_holder.h"
#include "script_engine/platform/native_object.h"
#include "scriptrunner/poly_api.h"

namespace scriptrunner {

using platform::ValueRef;

// A host object for scripts, not a proxy: poly_value_get_native_data refuses it.
class PolyglotProxySeekableByteChannel : public platform::NativeByteChannel,
                                         public NativeDataHolder {
 public:
  struct Callbacks {
    poly_callback close, read, write, position, set_position, size;
  };
  PolyglotProxySeekableByteChannel(int64_t context, void* data, Callbacks callbacks,
                                   poly_callback destroy,
                                   std::shared_ptr<platform::Cleaner> cleaner)
      : NativeDataHolder(data, destroy, std::move(cleaner)),
        context_(context),
        callbacks_(callbacks) {}

  [[nodiscard]] bool is_proxy() const override { return false; }

  [[nodiscard]] int32_t read(const ValueRef& buffer, int32_t room) override;
  [[nodiscard]] int32_t write(const ValueRef& buffer) override;
  [[nodiscard]] int64_t position() override;
  [[nodiscard]] ValueRef set_position(int64_t position) override;
  [[nodiscard]] int64_t size() override;
  void close() override;

  // The context whose values the channel's buffers are.
  [[nodiscard]] int64_t context() const { return context_; }

 private:
  int64_t context_;
  Callbacks callbacks_;
};

// The access modes of a check, summed as the callback receives them.
enum AccessMode : int32_t { kExecute = 1, kWrite = 2, kRead = 4 };

class PolyglotProxyFileSystem : public FileSystemObject, public NativeDataHolder {
 public:
  struct Callbacks {
    poly_callback parse_path_uri, parse_path_string, check_access, new_byte_channel,
        to_absolute_path, to_real_path, read_attributes;
  };
  PolyglotProxyFileSystem(void* data, Callbacks callbacks, poly_callback destroy,
                          std::shared_ptr<platform::Cleaner> cleaner)
      : NativeDataHolder(data, destroy, std::move(cleaner)), callbacks_(callbacks) {}

  void set_context(int64_t context) override { context_.store(context); }

  // The operations, each through its callback; paths are texts.
  [[nodiscard]] std::string parse_uri(const std::string& uri);
  [[nodiscard]] std::string parse_path(const std::string& path);
  // Granted unless the callback throws; an I/O exception it throws is raised as such.
  void check_access(const std::string& path, int32_t modes);
  // Null when the callback answers 0.
  [[nodiscard]] std::shared_ptr<PolyglotProxySeekableByteChannel> new_byte_channel(
      const std::string& path);
  [[nodiscard]] std::string to_absolute_path(const std::string& path);
  [[nodiscard]] std::string to_real_path(const std::string& path);

  // Modules.
  [[nodiscard]] std::string resolve(const std::string& specifier,
                                    const std::string& referrer) override;
  [[nodiscard]] std::string read(const std::string& path) override;

 private:
  [[nodiscard]] std::string path_operation(poly_callback callback, const char* unsupported,
                                           const std::string& argument);

  Callbacks callbacks_;
  std::atomic<int64_t> context_{0};
};

}  // namespace scriptrunner

#endif  // SCRIPT_ENGINE_PROXY_FILE_SYSTEM_H_
