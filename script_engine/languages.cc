/*
 * Checks the language lists and option maps that callers supply against fixed tables. A native
 * array is first copied into a PermittedLanguages, with null entries kept as empty optionals, and
 * resolve_languages later rejects those entries and builds new Language objects from the table.
 * Bad input ends in fail, and the code after each such call relies on it not returning.
 */
#include "script_engine/languages.h"

#include <algorithm>
#include <array>

namespace scriptrunner {
namespace {

struct InstalledLanguage {
  std::string_view id;
  std::string_view name;
};

// In id order.
constexpr std::array<InstalledLanguage, 1> kInstalled = {{{kJavaScript, "JavaScript"}}};

// The debugger options; they are accepted and recorded (no debugger is built in).
constexpr std::array<std::string_view, 5> kKnownOptions = {
    "inspect", "inspect.Path", "inspect.Secure", "inspect.Suspend", "inspect.WaitAttached"};

constexpr size_t kMaxPermittedLanguages = 2147483640;

std::string installed_list() {
  std::string list;
  for (const auto& language : kInstalled) {
    if (!list.empty()) list += ", ";
    list += language.id;
  }
  return list;
}

}  // namespace

PermittedLanguages get_permitted_languages(const char** permitted_languages, size_t length) {
  // A null array is accepted with length 0; the resulting empty list later permits every installed
  // language.
  if (length != 0) null_check(permitted_languages, "permitted_languages");
  // The bound itself is refused, so 2147483639 is the largest length that passes, and this runs
  // before reserve allocates for it.
  if (length >= kMaxPermittedLanguages) {
    fail(FailureKind::kIllegalArgument, "permitted language array length is too large");
  }
  PermittedLanguages names;
  names.reserve(length);
  for (size_t i = 0; i < length; ++i) {
    if (permitted_languages[i] == nullptr) {
      names.emplace_back(std::nullopt);
    } else {
      names.emplace_back(permitted_languages[i]);
    }
  }
  return names;
}

std::vector<std::shared_ptr<Language>> resolve_languages(const PermittedLanguages& permitted) {
  for (const auto& name : permitted) {
    if (!name) fail(FailureKind::kIllegalArgument, "A permitted language name is missing.");
    const bool installed = std::any_of(kInstalled.begin(), kInstalled.end(),
                                       [&](const auto& language) { return language.id == *name; });
    if (!installed) {
      fail(FailureKind::kIllegalArgument,
           "A language with id '" + *name +
               "' is not installed. Installed languages are: " + installed_list() + ".");
    }
  }
  // Walking the table instead of the request fixes the order and drops duplicates: {"js", "js"}
  // gives one Language. Dereferencing name here depends on the loop above having rejected missing
  // names.
  std::vector<std::shared_ptr<Language>> languages;
  for (const auto& language : kInstalled) {
    const bool allowed =
        permitted.empty() || std::any_of(permitted.begin(), permitted.end(),
                                         [&](const auto& name) { return *name == language.id; });
    if (allowed) {
      languages.push_back(
          std::make_shared<Language>(std::string(language.id), std::string(language.name)));
    }
  }
  return languages;
}

void check_options(const std::map<std::string, std::string>& options) {
  for (const auto& [key, value] : options) {
    // Keys must match exactly, including case, so "inspect.path" fails; values are not examined.
    if (std::find(kKnownOptions.begin(), kKnownOptions.end(), key) == kKnownOptions.end()) {
      fail(FailureKind::kIllegalArgument, "Unknown option '" + key + "'.");
    }
  }
}

}  // namespace scriptrunner
