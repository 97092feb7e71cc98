#include "script_engine/native_data_holder.h"

#include "script_engine/native_call.h"

namespace scriptrunner {

NativeDataHolder::NativeDataHolder(void* data, poly_callback destroy_callback,
                                   std::shared_ptr<platform::Cleaner> cleaner)
    : data_(data), destroy_callback_(destroy_callback), cleaner_(std::move(cleaner)) {
  cleaner_->start();
}

NativeDataHolder::~NativeDataHolder() {
  if (destroy_callback_ == nullptr) return;
  try {
    cleaner_->submit([data = data_, destroy = destroy_callback_](IsolateThread& thread) {
      // The returned handle is ignored; an exception it threw reaches nobody.
      NativeCall call(thread);
      (void)call.call(destroy, data);
    });
  } catch (const std::exception&) {
    // Without memory for the queue the destroy call is lost; the proxy goes regardless.
  }
}

}  // namespace scriptrunner
