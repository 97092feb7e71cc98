// Sources: a piece of guest code with its language, name and MIME type. Immutable once built;
// independent of any context, so a source can be evaluated in any of them.
#ifndef SCRIPT_ENGINE_SOURCE_H_
#define SCRIPT_ENGINE_SOURCE_H_

#include <optional>
#include <string>

#include "script_engine/platform_names.h"

namespace scriptrunner {

// The MIME type that makes a JavaScript source an ES module.
inline constexpr std::string_view kModuleMimeType = "application/javascript+module";

struct SourceText {
  std::string language;
  std::string name;
  std::string code;
  std::optional<std::string> mime_type;

  // Module sources: the module MIME type, or a name ending in ".mjs".
  [[nodiscard]] bool is_module() const;
};

class SourceBuilder : public HandleObject {
 public:
  static constexpr std::string_view kKindName = "source builder";

  explicit SourceBuilder(SourceText text) : text(std::move(text)) {}
  [[nodiscard]] std::string_view kind_name() const override { return kKindName; }

  // Fails unless the type has exactly one '/' that is neither its first nor its last character;
  // the builder keeps its earlier type then.
  void set_mime_type(std::string mime_type);

  SourceText text;
};

class Source : public HandleObject {
 public:
  static constexpr std::string_view kKindName = "source";

  explicit Source(SourceText text) : text_(std::move(text)) {}
  [[nodiscard]] std::string_view kind_name() const override { return kKindName; }
  [[nodiscard]] const SourceText& text() const { return text_; }

  // A source of `language` whose code is the file at `path`, read now from the host.
  [[nodiscard]] static std::shared_ptr<Source> from_file(std::string language, std::string path);

 private:
  SourceText text_;
};

}  // namespace scriptrunner

#endif  // SCRIPT_ENGINE_SOURCE_H_
