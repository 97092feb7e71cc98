// Exports: engine builders and engines.
#include "script_engine/engine.h"
#include "script_engine/entry_frame.h"
#include "script_engine/handle_access.h"
#include "scriptrunner/poly_api.h"

using scriptrunner::create_handle;
using scriptrunner::Engine;
using scriptrunner::EngineBuilder;
using scriptrunner::enter;
using scriptrunner::fetch_as;
using scriptrunner::get_permitted_languages;
using scriptrunner::IsolateThread;
using scriptrunner::null_check;

extern "C" {

POLY_EXPORT poly_status poly_create_engine_builder(poly_thread thread,
                                                   const char** permitted_languages, size_t length,
                                                   poly_engine_builder* result) {
  return enter(thread, __func__, [&](IsolateThread& t) {
    null_check(result, "result");
    auto builder =
        std::make_shared<EngineBuilder>(get_permitted_languages(permitted_languages, length));
    *result = create_handle(t, std::move(builder));
  });
}

POLY_EXPORT poly_status poly_engine_builder_option(poly_thread thread,
                                                   poly_engine_builder engine_builder,
                                                   const char* key_utf8, const char* value_utf8) {
  return enter(thread, __func__, [&](IsolateThread& t) {
    null_check(engine_builder, "engine_builder");
    null_check(key_utf8, "key_utf8");
    null_check(value_utf8, "value_utf8");
    fetch_as<EngineBuilder>(t, engine_builder)->settings.options[key_utf8] = value_utf8;
  });
}

POLY_EXPORT poly_status poly_engine_builder_build(poly_thread thread,
                                                  poly_engine_builder engine_builder,
                                                  poly_engine* result) {
  return enter(thread, __func__, [&](IsolateThread& t) {
    null_check(engine_builder, "engine_builder");
    null_check(result, "result");
    auto builder = fetch_as<EngineBuilder>(t, engine_builder);
    *result = create_handle(t, Engine::build(builder->settings));
  });
}

}  // extern "C"
