// Exports: engine builders and engines.
#include "script_engine/engine.h"
#include "script_engine/entry_frame.h"
#include "script_engine/handle_access.h"
#include "scriptrunner/poly_api.h"

using scriptrunner::create_handle;
using scriptrunner::Engine;
using scriptrunner::EngineBuilder;
using scriptrunner::EngineSettings;
using scriptrunner::enter;
using scriptrunner::fetch_as;
using scriptrunner::get_permitted_languages;
using scriptrunner::IsolateThread;
using scriptrunner::null_check;

extern "C" {

// Creates script engines for native callers, either through a builder that gathers settings or
// directly from default ones. The create call returns a handle to a shared EngineBuilder, the
// setters fetch that builder by its handle and write into its settings, and the build call passes
// those settings to Engine::build and wraps the engine in a handle of its own. A setter therefore
// has to run before the build that should see it. The create and build calls store their handle as
// the last step, after everything that can fail.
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

POLY_EXPORT poly_status poly_engine_builder_allow_experimental_options(
    poly_thread thread, poly_engine_builder engine_builder, bool allow_experimental_options) {
  return enter(thread, __func__, [&](IsolateThread& t) {
    null_check(engine_builder, "engine_builder");
    // Plain assignment, so the last call before the build decides: true followed by false leaves
    // the flag off.
    fetch_as<EngineBuilder>(t, engine_builder)->settings.allow_experimental_options =
        allow_experimental_options;
  });
}

POLY_EXPORT poly_status poly_engine_builder_output(poly_thread thread,
                                                   poly_engine_builder engine_builder,
                                                   poly_output_handler stdout_handler,
                                                   poly_output_handler stderr_handler, void* data) {
  return enter(thread, __func__, [&](IsolateThread& t) {
    null_check(engine_builder, "engine_builder");
    // Taken by reference so that set_output changes the builder's own out and err; changes to a
    // copy would be lost when the lambda ends.
    auto& settings = fetch_as<EngineBuilder>(t, engine_builder)->settings;
    // One data pointer is passed along for both streams. Neither handler nor data is null-checked
    // here; set_output receives them as given.
    scriptrunner::platform::set_output(settings.out, settings.err, stdout_handler, stderr_handler,
                                       data);
  });
}

POLY_EXPORT poly_status poly_engine_builder_set_constrained_sandbox_policy(
    poly_thread thread, poly_engine_builder engine_builder) {
  // The constrained policy is the only one this interface sets, so it never relaxes one.
  return enter(thread, __func__, [&](IsolateThread& t) {
    null_check(engine_builder, "engine_builder");
    fetch_as<EngineBuilder>(t, engine_builder)->settings.constrained_sandbox = true;
  });
}

POLY_EXPORT poly_status poly_engine_builder_option(poly_thread thread,
                                                   poly_engine_builder engine_builder,
                                                   const char* key_utf8, const char* value_utf8) {
  return enter(thread, __func__, [&](IsolateThread& t) {
    null_check(engine_builder, "engine_builder");
    // Key and value are C strings read up to their terminator, so null has to be turned away
    // before the assignment below reads them.
    null_check(key_utf8, "key_utf8");
    null_check(value_utf8, "value_utf8");
    // The last value for a key wins: setting a key to "1" and then to "2" leaves "2". Key and
    // value are not validated at this point.
    fetch_as<EngineBuilder>(t, engine_builder)->settings.options[key_utf8] = value_utf8;
  });
}

// The settings are passed on without being moved out and the builder's handle is not removed, so
// the same builder can serve for a further build.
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

// Shortcut without a builder: default settings go straight to Engine::build, with no
// permitted-languages list and none of the setters involved.
POLY_EXPORT poly_status poly_create_engine(poly_thread thread, poly_engine* result) {
  return enter(thread, __func__, [&](IsolateThread& t) {
    null_check(result, "result");
    *result = create_handle(t, Engine::build(EngineSettings{}));
  });
}

POLY_EXPORT poly_status poly_engine_close(poly_thread thread, poly_engine engine,
                                          bool cancel_if_executing) {
  return enter(thread, __func__, [&](IsolateThread& t) {
    null_check(engine, "engine");
    // Acts on the engine, not on the handle: nothing here removes the handle from its scope.
    fetch_as<Engine>(t, engine)->close(cancel_if_executing);
  });
}

// Meant to be called twice: first with a null language_array to learn the count, then with an
// array of at least that many entries. With 3 languages the first call sets *size to 3 and the
// second fills entries 0 to 2. The incoming *size is not read, so it does not limit how many
// entries are written.
POLY_EXPORT poly_status poly_engine_get_languages(poly_thread thread, poly_engine engine,
                                                  poly_language* language_array, size_t* size) {
  return enter(thread, __func__, [&](IsolateThread& t) {
    null_check(engine, "engine");
    null_check(size, "size");
    const auto& languages = fetch_as<Engine>(t, engine)->languages();
    *size = languages.size();
    // The count is already stored, so a pure size query ends here without creating handles.
    if (language_array == nullptr) return;
    for (size_t i = 0; i < languages.size(); ++i) {
      language_array[i] = create_handle(t, languages[i]);
    }
  });
}

}  // extern "C"
