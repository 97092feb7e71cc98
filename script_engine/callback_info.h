// PolyglotCallbackInfoInternal: the arguments and data pointer of one native callback,
// behind the callback-info handle that the callback receives.
#ifndef SCRIPT_ENGINE_CALLBACK_INFO_H_
#define SCRIPT_ENGINE_CALLBACK_INFO_H_

#include <cstdint>
#include <vector>

#include "script_engine/platform_names.h"

namespace scriptrunner {

class CallbackInfo : public HandleObject {
 public:
  static constexpr std::string_view kKindName = "callback info";

  CallbackInfo(std::vector<int64_t> arguments, void* data)
      : arguments_(std::move(arguments)), data_(data) {}

  [[nodiscard]] std::string_view kind_name() const override { return kKindName; }
  // The argument handles, in call order.
  [[nodiscard]] const std::vector<int64_t>& arguments() const { return arguments_; }
  [[nodiscard]] void* data() const { return data_; }

 private:
  std::vector<int64_t> arguments_;
  void* data_;
};

}  // namespace scriptrunner

#endif  // SCRIPT_ENGINE_CALLBACK_INFO_H_
