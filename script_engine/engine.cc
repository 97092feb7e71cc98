#include "script_engine/engine.h"

namespace scriptrunner {

std::shared_ptr<Engine> Engine::build(const EngineSettings& settings) {
  check_options(settings.options);
  auto languages = resolve_languages(settings.permitted_languages);
  return std::shared_ptr<Engine>(new Engine(settings, std::move(languages)));
}

}  // namespace scriptrunner
