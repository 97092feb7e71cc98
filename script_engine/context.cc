/*
 * Builds script contexts from a builder's settings and checks some of the values that those
 * settings take. A build first validates options and languages, then takes the shared engine or
 * makes one, and fills in the script settings with the engine's streams as fallback. The new
 * script context is registered with the engine and then with the isolate before a Context wraps
 * it.
 */
#include "script_engine/context.h"

#include <sys/stat.h>

#include <algorithm>
#include <regex>

namespace scriptrunner {
namespace {

std::shared_ptr<platform::ModuleFileSystem> module_file_system(
    const ContextBuilderSettings& settings) {
  IoAccess io = settings.io;
  // allow_all_access decides only while IO is unset: with all access true and an explicit kNone,
  // the result is still no file system.
  if (io == IoAccess::kUnset)
    io = settings.allow_all_access.value_or(false) ? IoAccess::kAll : IoAccess::kNone;
  const std::string working_directory = settings.working_directory.value_or("");
  switch (io) {
    case IoAccess::kFileSystem:
      return settings.file_system;
    case IoAccess::kAll:
      return platform::host_file_system(working_directory);
    case IoAccess::kNone:
    case IoAccess::kUnset:
      break;
  }
  return platform::no_file_system(working_directory);
}

}  // namespace

void Context::check_language(std::string_view language_id) const {
  const bool offered = std::any_of(languages_.begin(), languages_.end(), [&](const auto& language) {
    return language->id() == language_id;
  });
  if (!offered) {
    fail(FailureKind::kIllegalArgument,
         "A language with id '" + std::string(language_id) + "' is not available in this context.");
  }
}

std::shared_ptr<Context> ContextBuilder::build(platform::Isolate& isolate) const {
  check_options(settings.options);
  auto languages = resolve_languages(settings.permitted_languages);

  std::shared_ptr<Engine> engine = settings.engine;
  if (!engine) {
    // A context without a shared engine gets one of its own.
    EngineSettings own;
    // Only the permitted languages carry over to the private engine; its other settings keep their
    // defaults.
    own.permitted_languages = settings.permitted_languages;
    engine = Engine::build(own);
  }

  platform::ContextSettings script_settings;
  script_settings.heap = isolate.heap_options();
  script_settings.services = isolate.shared_services();
  // Output and error fall back separately, so a context may override just one of the two.
  script_settings.out = settings.out.is_set() ? settings.out : engine->settings().out;
  script_settings.err = settings.err.is_set() ? settings.err : engine->settings().err;
  script_settings.file_system = module_file_system(settings);
  script_settings.buffer_access =
      settings.buffer_access.value_or(settings.allow_all_access.value_or(false));

  auto script = platform::ScriptContext::create(std::move(script_settings));
  // This throws if a shared engine is already closed, so it comes before the isolate learns of the
  // context.
  engine->register_context(script);
  isolate.register_context(script);
  return std::make_shared<Context>(std::move(engine), std::move(languages), std::move(script));
}

void check_working_directory(const std::string& path) {
  if (!path.starts_with("/")) {
    fail(FailureKind::kIllegalArgument, "WorkingDirectory must be an absolute path.");
  }
}

void check_time_zone(const std::string& zone) {
  static const std::regex fixed_offset(
      R"((UTC|GMT|UT)?[+-]\d{1,2}(:?\d{2})?(:?\d{2})?|Z|UTC|GMT|UT)");
  static const std::regex region(R"([A-Za-z][A-Za-z0-9_+-]*(/[A-Za-z0-9_+-]+)*)");
  // Fixed offsets such as "+05:30" or "UTC+2" pass on their form alone, without a look at the file
  // system.
  if (std::regex_match(zone, fixed_offset)) return;
  struct stat info {};
  // The pattern admits no dots, so "../x" never reaches stat, and a directory such as "Europe"
  // fails the regular-file test.
  if (std::regex_match(zone, region) &&
      ::stat(("/usr/share/zoneinfo/" + zone).c_str(), &info) == 0 && S_ISREG(info.st_mode)) {
    return;
  }
  fail(FailureKind::kIllegalArgument, "Unknown time zone: " + zone);
}

}  // namespace scriptrunner
