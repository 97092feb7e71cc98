// Exports: context builders and contexts.
#include "script_engine/context.h"
#include "script_engine/entry_frame.h"
#include "script_engine/handle_access.h"
#include "script_engine/source.h"
#include "scriptrunner/poly_api.h"

using scriptrunner::Context;
using scriptrunner::ContextBuilder;
using scriptrunner::create_handle;
using scriptrunner::Engine;
using scriptrunner::enter;
using scriptrunner::fail;
using scriptrunner::FailureKind;
using scriptrunner::fetch_as;
using scriptrunner::fetch_handle;
using scriptrunner::FileSystemObject;
using scriptrunner::get_permitted_languages;
using scriptrunner::handle_value;
using scriptrunner::IoAccess;
using scriptrunner::IsolateThread;
using scriptrunner::local_state;
using scriptrunner::null_check;
using scriptrunner::object_as;
using scriptrunner::ObjectRef;
using scriptrunner::Reset;
using scriptrunner::Source;

namespace {

// The common shape of the builder setters: check the builder, then change its settings.
template <class Change>
poly_status change_builder(poly_thread thread, const char* export_name,
                           poly_context_builder context_builder, Change&& change) {
  // The shared pointer returned by fetch_as is a temporary that lives until the whole statement
  // ends, so the settings reference stays valid while change runs. A change must not keep that
  // reference for later.
  return enter(thread, export_name, [&](IsolateThread& t) {
    null_check(context_builder, "context_builder");
    change(fetch_as<ContextBuilder>(t, context_builder)->settings);
  });
}

std::shared_ptr<ContextBuilder> new_context_builder(const char** permitted_languages,
                                                    size_t length) {
  // Shared by the export that hands out a builder and the one that builds a context at once, so
  // both treat the language list alike.
  return std::make_shared<ContextBuilder>(get_permitted_languages(permitted_languages, length));
}

// The common end of both eval exports; they differ only in where the language, name, code and
// module flag come from. The callers have checked their pointers for null, except result, which
// may be null here.
void evaluate(IsolateThread& t, poly_context context, const std::string& language_id,
              const std::string& name, std::string_view code, bool module, poly_value* result) {
  auto target = fetch_as<Context>(t, context);
  // The language is checked before any code runs, so a refused language has no side effects in the
  // script.
  target->check_language(language_id);
  // The last argument tells eval whether the caller wants the value. The code is run either way,
  // so a null result still gives the script's effects.
  auto value = target->script().eval(name, code, module, result != nullptr);
  // A handle is created only when there is a place to store it; otherwise nobody could refer to it
  // afterwards.
  if (result != nullptr) *result = create_handle(t, std::move(value));
}

}  // namespace

extern "C" {

POLY_EXPORT poly_status poly_create_context_builder(poly_thread thread,
                                                    const char** permitted_languages, size_t length,
                                                    poly_context_builder* result) {
  return enter(thread, __func__, [&](IsolateThread& t) {
    // Checked before the builder is made, so no handle is created that the caller could not
    // receive.
    null_check(result, "result");
    *result = create_handle(t, new_context_builder(permitted_languages, length));
  });
}

POLY_EXPORT poly_status poly_context_builder_allow_all_access(poly_thread thread,
                                                              poly_context_builder context_builder,
                                                              bool allow_all_access) {
  // This is a flag of its own: the single permissions set by the other setters keep their values
  // when it changes.
  return change_builder(thread, __func__, context_builder,
                        [&](auto& settings) { settings.allow_all_access = allow_all_access; });
}

POLY_EXPORT poly_status poly_context_builder_allow_buffer_access_constrained_policy(
    poly_thread thread, poly_context_builder context_builder, bool allow_buffer_access) {
  // Only the buffer access setting changes. The constrained policy itself is switched on by a
  // separate export, and neither call touches the other's setting.
  return change_builder(thread, __func__, context_builder,
                        [&](auto& settings) { settings.buffer_access = allow_buffer_access; });
}

POLY_EXPORT poly_status poly_context_builder_allow_create_thread(
    poly_thread thread, poly_context_builder context_builder, bool allow_create_thread) {
  return change_builder(thread, __func__, context_builder, [&](auto& settings) {
    settings.allow_create_thread = allow_create_thread;
  });
}

POLY_EXPORT poly_status poly_context_builder_allow_experimental_options(
    poly_thread thread, poly_context_builder context_builder, bool allow_experimental_options) {
  // The flag is independent of the options map, so this call neither adds nor removes options
  // already stored.
  return change_builder(thread, __func__, context_builder, [&](auto& settings) {
    settings.allow_experimental_options = allow_experimental_options;
  });
}

POLY_EXPORT poly_status poly_context_builder_allow_io(poly_thread thread,
                                                      poly_context_builder context_builder,
                                                      bool allow_io) {
  return change_builder(thread, __func__, context_builder, [&](auto& settings) {
    // The last call wins between this setter and the one for a file system. Either value of
    // allow_io drops a file system set earlier, so true means kAll and not access through that
    // object.
    settings.io = allow_io ? IoAccess::kAll : IoAccess::kNone;
    settings.file_system.reset();
  });
}

POLY_EXPORT poly_status poly_context_builder_allow_native_access(
    poly_thread thread, poly_context_builder context_builder, bool allow_native_access) {
  return change_builder(thread, __func__, context_builder, [&](auto& settings) {
    settings.allow_native_access = allow_native_access;
  });
}

POLY_EXPORT poly_status poly_context_builder_allow_polyglot_access(
    poly_thread thread, poly_context_builder context_builder, bool allow_polyglot_access) {
  return change_builder(thread, __func__, context_builder, [&](auto& settings) {
    settings.allow_polyglot_access = allow_polyglot_access;
  });
}

POLY_EXPORT poly_status poly_context_builder_engine(poly_thread thread,
                                                    poly_context_builder context_builder,
                                                    poly_engine engine) {
  return enter(thread, __func__, [&](IsolateThread& t) {
    null_check(context_builder, "context_builder");
    null_check(engine, "engine");
    auto builder = fetch_as<ContextBuilder>(t, context_builder);
    // The settings receive the engine object itself, not the caller's handle, so building does not
    // look the engine handle up again.
    builder->settings.engine = fetch_as<Engine>(t, engine);
  });
}

POLY_EXPORT poly_status poly_context_builder_option(poly_thread thread,
                                                    poly_context_builder context_builder,
                                                    const char* key_utf8, const char* value_utf8) {
  return enter(thread, __func__, [&](IsolateThread& t) {
    null_check(context_builder, "context_builder");
    null_check(key_utf8, "key_utf8");
    null_check(value_utf8, "value_utf8");
    // Setting a key again replaces its value: "a" set to "1" and then to "2" leaves "2". Neither
    // the key nor the value is examined here beyond the null checks.
    fetch_as<ContextBuilder>(t, context_builder)->settings.options[key_utf8] = value_utf8;
  });
}

POLY_EXPORT poly_status poly_context_builder_output(poly_thread thread,
                                                    poly_context_builder context_builder,
                                                    poly_output_handler stdout_handler,
                                                    poly_output_handler stderr_handler,
                                                    void* data) {
  return change_builder(thread, __func__, context_builder, [&](auto& settings) {
    // Both streams are set in one call and share the single data pointer, so a caller who needs to
    // tell them apart must do so by the two handlers.
    scriptrunner::platform::set_output(settings.out, settings.err, stdout_handler, stderr_handler,
                                       data);
  });
}

POLY_EXPORT poly_status poly_context_builder_set_constrained_sandbox_policy(
    poly_thread thread, poly_context_builder context_builder) {
  // There is no argument and so no way back: once this has run, no setter in this group of exports
  // clears the flag.
  return change_builder(thread, __func__, context_builder,
                        [&](auto& settings) { settings.constrained_sandbox = true; });
}

POLY_EXPORT poly_status poly_context_builder_set_current_working_directory(
    poly_thread thread, poly_context_builder context_builder, const char* path) {
  return enter(thread, __func__, [&](IsolateThread& t) {
    null_check(context_builder, "context_builder");
    null_check(path, "path");
    auto builder = fetch_as<ContextBuilder>(t, context_builder);
    // The check comes before the assignment, so if it throws, the builder keeps the directory it
    // had.
    scriptrunner::check_working_directory(path);
    builder->settings.working_directory = path;
  });
}

POLY_EXPORT poly_status poly_context_builder_set_file_system(poly_thread thread,
                                                             poly_context_builder context_builder,
                                                             poly_file_system file_system) {
  return enter(thread, __func__, [&](IsolateThread& t) {
    null_check(context_builder, "context_builder");
    null_check(file_system, "file_system");
    auto builder = fetch_as<ContextBuilder>(t, context_builder);
    // Fetched in two steps rather than with fetch_as, so that a handle which yields no object gets
    // its own message before the kind is tested.
    ObjectRef object = fetch_handle(t, file_system);
    if (!object) fail(FailureKind::kNullPointer, "FileSystem must be non null.");
    // The cast to the file system kind comes before any setting is changed. If it throws, the
    // earlier file system and io mode both stay.
    builder->settings.file_system =
        object_as<FileSystemObject>(object, FileSystemObject::kKindName);
    // The mode has to change together with the object. This also overrides an earlier allow_io,
    // whether it was true or false.
    builder->settings.io = IoAccess::kFileSystem;
  });
}

POLY_EXPORT poly_status poly_context_builder_timezone(poly_thread thread,
                                                      poly_context_builder context_builder,
                                                      const char* zone_utf8) {
  return enter(thread, __func__, [&](IsolateThread& t) {
    null_check(context_builder, "context_builder");
    null_check(zone_utf8, "zone_utf8");
    auto builder = fetch_as<ContextBuilder>(t, context_builder);
    // Checked before it is stored, as with the working directory, so a zone that makes the check
    // throw does not replace the earlier one.
    scriptrunner::check_time_zone(zone_utf8);
    builder->settings.time_zone = zone_utf8;
  });
}

POLY_EXPORT poly_status poly_context_builder_build(poly_thread thread,
                                                   poly_context_builder context_builder,
                                                   poly_context* result) {
  return enter(thread, __func__, [&](IsolateThread& t) {
    null_check(context_builder, "context_builder");
    null_check(result, "result");
    // The builder is held by this local pointer while it builds, and its handle is not released
    // here, so the caller still has to dispose of it.
    auto builder = fetch_as<ContextBuilder>(t, context_builder);
    *result = create_handle(t, builder->build(t.isolate()));
  });
}

POLY_EXPORT poly_status poly_create_context(poly_thread thread, const char** permitted_languages,
                                            size_t length, poly_context* result) {
  // A shortcut for a builder whose settings are left at their defaults. The builder gets no handle
  // and is dropped at the end of the statement; only the context gets one.
  return enter(thread, __func__, [&](IsolateThread& t) {
    null_check(result, "result");
    *result =
        create_handle(t, new_context_builder(permitted_languages, length)->build(t.isolate()));
  });
}

POLY_EXPORT poly_status poly_context_close(poly_thread thread, poly_context context,
                                           bool cancel_if_executing) {
  // Entered with Reset::kNone, so the error state is reset by hand below.
  return enter<Reset::kNone>(thread, __func__, [&](IsolateThread& t) {
    null_check(context, "context");
    // The reset comes after the null check and before the fetch and the close. Placed after them,
    // it would wipe out errors that the close had just left.
    local_state(t).reset_error_state();
    fetch_as<Context>(t, context)->script().close(cancel_if_executing);
  });
}

POLY_EXPORT poly_status poly_context_eval(poly_thread thread, poly_context context,
                                          const char* language_id_utf8, const char* name_utf8,
                                          const char* source_utf8, poly_value* result) {
  return enter(thread, __func__, [&](IsolateThread& t) {
    null_check(context, "context");
    null_check(language_id_utf8, "language_id_utf8");
    null_check(name_utf8, "name_utf8");
    null_check(source_utf8, "source_utf8");
    // Copied into a string because the suffix test needs one and evaluate takes the name as a
    // string reference.
    const std::string name = name_utf8;
    // The name decides how the code is run: "a.mjs" is evaluated as a module, "a.js" or "a.MJS" is
    // not. result is passed on without a null check, since evaluate accepts null.
    evaluate(t, context, language_id_utf8, name, source_utf8, name.ends_with(".mjs"), result);
  });
}

POLY_EXPORT poly_status poly_context_eval_source(poly_thread thread, poly_context context,
                                                 poly_source source, poly_value* result) {
  return enter(thread, __func__, [&](IsolateThread& t) {
    null_check(context, "context");
    null_check(source, "source");
    // This pointer must stay in scope until evaluate returns, because text below is a reference
    // into the source object.
    auto code = fetch_as<Source>(t, source);
    const auto& text = code->text();
    // Here the source object itself says whether it is a module; the name's suffix is not looked
    // at in this function.
    evaluate(t, context, text.language, text.name, text.code, text.is_module(), result);
  });
}

POLY_EXPORT poly_status poly_context_get_bindings(poly_thread thread, poly_context context,
                                                  const char* language_id_utf8,
                                                  poly_value* result) {
  return enter(thread, __func__, [&](IsolateThread& t) {
    null_check(context, "context");
    null_check(language_id_utf8, "language_id_utf8");
    null_check(result, "result");
    auto target = fetch_as<Context>(t, context);
    // The language only decides whether the call is allowed. bindings() is not given it, so two
    // accepted language names lead to the same request.
    target->check_language(language_id_utf8);
    *result = create_handle(t, target->script().bindings());
  });
}

POLY_EXPORT poly_status poly_context_get_engine(poly_thread thread, poly_context context,
                                                poly_engine* result) {
  // The engine is wrapped in a handle of its own, separate from the context's handle, and the
  // caller has to release it separately.
  return enter(thread, __func__, [&](IsolateThread& t) {
    null_check(context, "context");
    null_check(result, "result");
    *result = create_handle(t, fetch_as<Context>(t, context)->engine());
  });
}

POLY_EXPORT poly_status poly_context_get_polyglot_bindings(poly_thread thread, poly_context context,
                                                           poly_value* result) {
  // Unlike the plain bindings, these belong to no single language, so no language is asked for or
  // checked.
  return enter(thread, __func__, [&](IsolateThread& t) {
    null_check(context, "context");
    null_check(result, "result");
    *result = create_handle(t, fetch_as<Context>(t, context)->script().polyglot_bindings());
  });
}

POLY_EXPORT poly_status poly_context_interrupt(poly_thread thread, poly_context context) {
  return enter(thread, __func__, [&](IsolateThread& t) {
    null_check(context, "context");
    // The call takes no time limit and hands back no value; it returns as soon as interrupt()
    // does.
    fetch_as<Context>(t, context)->script().interrupt();
  });
}

POLY_EXPORT poly_status poly_context_parse(poly_thread thread, poly_context context,
                                           const char* language_id_utf8, const char* name_utf8,
                                           const char* source_utf8, poly_value* result) {
  return enter(thread, __func__, [&](IsolateThread& t) {
    null_check(context, "context");
    null_check(language_id_utf8, "language_id_utf8");
    null_check(name_utf8, "name_utf8");
    null_check(source_utf8, "source_utf8");
    auto target = fetch_as<Context>(t, context);
    // As in evaluate, the language is refused before the source is looked at.
    target->check_language(language_id_utf8);
    const std::string name = name_utf8;
    // The same suffix rule as in poly_context_eval, so a name is parsed in the mode in which it
    // would be evaluated. Keep the two tests alike.
    auto parsed = target->script().parse(name, source_utf8, name.ends_with(".mjs"));
    // The parse has already run by now, so a caller may pass a null result just to find out
    // whether the source is accepted.
    if (result != nullptr) *result = create_handle(t, std::move(parsed));
  });
}

POLY_EXPORT poly_status poly_context_request_close_async(poly_thread thread, poly_context context) {
  // The return type is spelled out because this body reports its own status instead of signalling
  // trouble only by exceptions.
  return enter(thread, __func__, [&](IsolateThread& t) -> poly_status {
    // A null or stale handle is refused without a recorded failure.
    ObjectRef object;
    // Only the handle lookup is inside the try. A handle of another kind gets past it and fails in
    // object_as, whose exception leaves the body for enter to deal with.
    try {
      object = fetch_handle(t, context);
    } catch (const scriptrunner::Failure&) {
      return poly_generic_failure;
    }
    if (!object) return poly_generic_failure;
    auto target = object_as<Context>(object, Context::kKindName);
    // The script is passed as the shared object rather than as the context's handle. A request
    // that is turned down gives the generic failure, with no message added here.
    return t.isolate().request_close(target->shared_script()) ? poly_ok : poly_generic_failure;
  });
}

POLY_EXPORT poly_status poly_file_system_set_context(poly_thread thread,
                                                     poly_file_system file_system,
                                                     poly_context context) {
  return enter(thread, __func__, [&](IsolateThread& t) {
    null_check(file_system, "file_system");
    null_check(context, "context");
    // The file system is given the handle's value, not the context object. The context is not
    // looked up here, so beyond the null check this call does not tell whether the handle is
    // valid.
    fetch_as<FileSystemObject>(t, file_system)->set_context(handle_value(context));
  });
}

}  // extern "C"
