// The guest languages the library offers, the permitted-language lists of builders, and the
// option keys builders accept.
#ifndef SCRIPT_ENGINE_LANGUAGES_H_
#define SCRIPT_ENGINE_LANGUAGES_H_

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "script_engine/platform_names.h"

namespace scriptrunner {

// The id of the JavaScript language.
inline constexpr std::string_view kJavaScript = "js";

// One language of an engine.
class Language : public HandleObject {
 public:
  static constexpr std::string_view kKindName = "language";

  Language(std::string id, std::string name) : id_(std::move(id)), name_(std::move(name)) {}
  [[nodiscard]] std::string_view kind_name() const override { return kKindName; }
  [[nodiscard]] const std::string& id() const { return id_; }
  [[nodiscard]] const std::string& name() const { return name_; }

 private:
  std::string id_;
  std::string name_;
};

// A permitted-language list as a builder keeps it; a null entry is a missing name.
using PermittedLanguages = std::vector<std::optional<std::string>>;

// Reads a native permitted-language list (the length is checked before any entry is read).
[[nodiscard]] PermittedLanguages get_permitted_languages(const char** permitted_languages,
                                                         size_t length);

// The installed languages that `permitted` allows (all for an empty list), in id order;
// fails for a name that is not installed.
[[nodiscard]] std::vector<std::shared_ptr<Language>> resolve_languages(
    const PermittedLanguages& permitted);

// Fails unless every key is an option the engine knows.
void check_options(const std::map<std::string, std::string>& options);

}  // namespace scriptrunner

#endif  // SCRIPT_ENGINE_LANGUAGES_H_
