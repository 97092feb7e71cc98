// Context builders and contexts. A builder is a plain settings holder (one thread configures it
// at a time); each build makes an independent context from the settings of that moment.
#ifndef SCRIPT_ENGINE_CONTEXT_H_
#define SCRIPT_ENGINE_CONTEXT_H_

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "script_engine/engine.h"
#include "script_engine/file_system_object.h"
#include "script_engine/platform/isolate.h"
#include "script_engine/platform/script_context.h"
#include "script_engine/platform_names.h"

namespace scriptrunner {

// The IO setting, written by allow_io and by set_file_system (the later call wins).
enum class IoAccess { kUnset, kAll, kNone, kFileSystem };

struct ContextBuilderSettings {
  PermittedLanguages permitted_languages;
  std::shared_ptr<Engine> engine;
  std::map<std::string, std::string> options;
  std::optional<bool> allow_all_access;
  bool allow_create_thread = false;
  bool allow_experimental_options = false;
  bool allow_native_access = false;
  std::optional<bool> allow_polyglot_access;
  std::optional<bool> buffer_access;
  IoAccess io = IoAccess::kUnset;
  std::shared_ptr<FileSystemObject> file_system;
  bool constrained_sandbox = false;
  std::optional<std::string> working_directory;
  std::optional<std::string> time_zone;
  platform::OutputHandlerStream out;
  platform::OutputHandlerStream err;
};

class Context : public HandleObject {
 public:
  static constexpr std::string_view kKindName = "context";

  Context(std::shared_ptr<Engine> engine, std::vector<std::shared_ptr<Language>> languages,
          std::shared_ptr<platform::ScriptContext> script)
      : engine_(std::move(engine)), languages_(std::move(languages)), script_(std::move(script)) {}

  [[nodiscard]] std::string_view kind_name() const override { return kKindName; }
  [[nodiscard]] const std::shared_ptr<Engine>& engine() const { return engine_; }
  [[nodiscard]] platform::ScriptContext& script() const { return *script_; }
  [[nodiscard]] const std::shared_ptr<platform::ScriptContext>& shared_script() const {
    return script_;
  }

  // Fails unless the context offers the language.
  void check_language(std::string_view language_id) const;

 private:
  std::shared_ptr<Engine> engine_;
  std::vector<std::shared_ptr<Language>> languages_;
  std::shared_ptr<platform::ScriptContext> script_;
};

class ContextBuilder : public HandleObject {
 public:
  static constexpr std::string_view kKindName = "context builder";

  explicit ContextBuilder(PermittedLanguages permitted) {
    settings.permitted_languages = std::move(permitted);
  }
  [[nodiscard]] std::string_view kind_name() const override { return kKindName; }

  // A new context in `isolate` from the settings of this moment.
  [[nodiscard]] std::shared_ptr<Context> build(platform::Isolate& isolate) const;

  ContextBuilderSettings settings;
};

// Fails unless `path` is absolute.
void check_working_directory(const std::string& path);

// Fails unless `zone` names a time zone: UTC, GMT, a fixed offset or a zone of the host's
// time-zone database.
void check_time_zone(const std::string& zone);

}  // namespace scriptrunner

#endif  // SCRIPT_ENGINE_CONTEXT_H_
