// Engines and engine builders. An engine holds the settings that the contexts built on it
// share (output streams, options, languages); each context still gets a script engine
// instance of its own. Engines may be used by contexts on several threads at once.
#ifndef SCRIPT_ENGINE_ENGINE_H_
#define SCRIPT_ENGINE_ENGINE_H_

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "script_engine/languages.h"
#include "script_engine/platform/output_handler_stream.h"
#include "script_engine/platform/script_context.h"
#include "script_engine/platform_names.h"

namespace scriptrunner {

struct EngineSettings {
  PermittedLanguages permitted_languages;
  std::map<std::string, std::string> options;
  bool allow_experimental_options = false;
  platform::OutputHandlerStream out;
  platform::OutputHandlerStream err;
  bool constrained_sandbox = false;
};

// A plain settings holder: one thread configures it at a time.
class EngineBuilder : public HandleObject {
 public:
  static constexpr std::string_view kKindName = "engine builder";

  explicit EngineBuilder(PermittedLanguages permitted) {
    settings.permitted_languages = std::move(permitted);
  }
  [[nodiscard]] std::string_view kind_name() const override { return kKindName; }

  EngineSettings settings;
};

class Engine : public HandleObject {
 public:
  static constexpr std::string_view kKindName = "engine";

  // Checks the settings (languages, options) and makes the engine.
  [[nodiscard]] static std::shared_ptr<Engine> build(const EngineSettings& settings);

  [[nodiscard]] std::string_view kind_name() const override { return kKindName; }
  [[nodiscard]] const EngineSettings& settings() const { return settings_; }
  // The offered languages, in id order.
  [[nodiscard]] const std::vector<std::shared_ptr<Language>>& languages() const {
    return languages_;
  }

  // Records a context built on the engine; fails once the engine is closed.
  void register_context(const std::shared_ptr<platform::ScriptContext>& context);

  // Closes the engine and its contexts. Without `cancel_if_executing` it fails, closing
  // nothing, while one of them executes.
  void close(bool cancel_if_executing);

 private:
  Engine(EngineSettings settings, std::vector<std::shared_ptr<Language>> languages)
      : settings_(std::move(settings)), languages_(std::move(languages)) {}

  EngineSettings settings_;
  std::vector<std::shared_ptr<Language>> languages_;

  std::mutex mutex_;
  bool closed_ = false;
  std::vector<std::weak_ptr<platform::ScriptContext>> contexts_;
};

}  // namespace scriptrunner

#endif  // SCRIPT_ENGINE_ENGINE_H_
