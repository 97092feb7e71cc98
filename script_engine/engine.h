// Engines and engine builders. An engine holds the settings that the contexts built on it
// share (output streams, options, languages); each context still gets a script engine
// instance of its own.
#ifndef SCRIPT_ENGINE_ENGINE_H_
#define SCRIPT_ENGINE_ENGINE_H_

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "script_engine/languages.h"
#include "script_engine/output_handler_stream.h"
#include "script_engine/platform_names.h"

namespace scriptrunner {

struct EngineSettings {
  PermittedLanguages permitted_languages;
  std::map<std::string, std::string> options;
  bool allow_experimental_options = false;
  OutputHandlerStream out;
  OutputHandlerStream err;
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

 private:
  Engine(EngineSettings settings, std::vector<std::shared_ptr<Language>> languages)
      : settings_(std::move(settings)), languages_(std::move(languages)) {}

  EngineSettings settings_;
  std::vector<std::shared_ptr<Language>> languages_;
};

}  // namespace scriptrunner

#endif  // SCRIPT_ENGINE_ENGINE_H_
