// NativeDataHolder: what every proxy of native code keeps of its creator, the data pointer and
// the destroy callback. When the proxy object goes (nothing can reach it any more) the destroy
// callback is queued on the isolate's cleaner thread and runs there exactly once.
#ifndef SCRIPT_ENGINE_NATIVE_DATA_HOLDER_H_
#define SCRIPT_ENGINE_NATIVE_DATA_HOLDER_H_

#include <memory>

#include "script_engine/platform/cleaner.h"
#include "scriptrunner/poly_api.h"

namespace scriptrunner {

class NativeDataHolder {
 public:
  // Starts the cleaner if this is the isolate's first proxy.
  NativeDataHolder(void* data, poly_callback destroy_callback,
                   std::shared_ptr<platform::Cleaner> cleaner);
  NativeDataHolder(const NativeDataHolder&) = delete;
  NativeDataHolder& operator=(const NativeDataHolder&) = delete;
  virtual ~NativeDataHolder();

  [[nodiscard]] void* data() const { return data_; }
  // Proxies give their data back through poly_value_get_native_data; host objects do not.
  [[nodiscard]] virtual bool is_proxy() const { return true; }

 private:
  void* data_;
  poly_callback destroy_callback_;
  std::shared_ptr<platform::Cleaner> cleaner_;
};

}  // namespace scriptrunner

#endif  // SCRIPT_ENGINE_NATIVE_DATA_HOLDER_H_
