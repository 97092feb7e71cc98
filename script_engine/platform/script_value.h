// A script value of one context: the object behind a value handle. Its operations run on the
// calling thread inside the value's context and fail once that context is closed; releasing a
// value always succeeds and never waits for the context.
#ifndef SCRIPT_ENGINE_PLATFORM_SCRIPT_VALUE_H_
#define SCRIPT_ENGINE_PLATFORM_SCRIPT_VALUE_H_

#include <memory>
#include <string_view>

#include "script_engine/platform/handle_object.h"

namespace scriptrunner::platform {

class ScriptContext;
struct ValueCell;

class ScriptValue : public HandleObject {
 public:
  static constexpr std::string_view kKindName = "value";

  // Takes ownership of `cell`, which holds the value inside `context`.
  ScriptValue(std::shared_ptr<ScriptContext> context, ValueCell* cell)
      : context_(std::move(context)), cell_(cell) {}
  ~ScriptValue() override;

  [[nodiscard]] std::string_view kind_name() const override { return kKindName; }
  [[nodiscard]] const std::shared_ptr<ScriptContext>& context() const { return context_; }
  [[nodiscard]] ValueCell& cell() const { return *cell_; }

 private:
  std::shared_ptr<ScriptContext> context_;
  ValueCell* cell_;
};

}  // namespace scriptrunner::platform

#endif  // SCRIPT_ENGINE_PLATFORM_SCRIPT_VALUE_H_
