// Exports: sources and languages.
#include "script_engine/entry_frame.h"
#include "script_engine/handle_access.h"
#include "script_engine/languages.h"
#include "script_engine/source.h"
#include "script_engine/text_out.h"
#include "scriptrunner/poly_api.h"

using scriptrunner::create_handle;
using scriptrunner::enter;
using scriptrunner::fetch_as;
using scriptrunner::IsolateThread;
using scriptrunner::Language;
using scriptrunner::null_check;
using scriptrunner::Source;
using scriptrunner::SourceBuilder;
using scriptrunner::SourceText;

extern "C" {

// First step of the builder path: create the builder, optionally set a MIME type, then build the
// source. The MIME type starts out as nullopt, so a source can be built without setting one.
POLY_EXPORT poly_status poly_create_source_builder(poly_thread thread, const char* language_id_utf8,
                                                   const char* name_utf8, const char* source_utf8,
                                                   poly_source_builder* result) {
  return enter(thread, __func__, [&](IsolateThread& t) {
    // The checks run in parameter order, so with several null arguments the error names the first
    // of them. They also have to precede the construction of SourceText from these pointers.
    null_check(language_id_utf8, "language_id_utf8");
    null_check(name_utf8, "name_utf8");
    null_check(source_utf8, "source_utf8");
    // A null result would be written through: it is refused as everywhere else.
    null_check(result, "result");
    *result = create_handle(t, std::make_shared<SourceBuilder>(SourceText{
                                   language_id_utf8, name_utf8, source_utf8, std::nullopt}));
  });
}

// Changes the builder behind the handle and returns no new handle. Call it before
// poly_source_builder_build if the source is to have the type.
POLY_EXPORT poly_status poly_source_builder_set_mime_type(poly_thread thread,
                                                          poly_source_builder source,
                                                          const char* mimeType) {
  return enter(thread, __func__, [&](IsolateThread& t) {
    null_check(source, "source");
    null_check(mimeType, "mimeType");
    fetch_as<SourceBuilder>(t, source)->set_mime_type(mimeType);
  });
}

// Makes a source from the builder's text as it stands at this call.
POLY_EXPORT poly_status poly_source_builder_build(poly_thread thread, poly_source_builder source,
                                                  poly_source* result) {
  return enter(thread, __func__, [&](IsolateThread& t) {
    null_check(source, "source");
    null_check(result, "result");
    // The text is passed on without being moved and the builder's handle is not released here, so
    // building leaves the builder in place.
    auto builder = fetch_as<SourceBuilder>(t, source);
    *result = create_handle(t, std::make_shared<Source>(builder->text));
  });
}

// Takes a path in place of the text and needs no builder. If from_file throws, no handle is made
// and the result is not written.
POLY_EXPORT poly_status poly_create_source(poly_thread thread, const char* language_id_utf8,
                                           const char* path_utf8, poly_source* result) {
  return enter(thread, __func__, [&](IsolateThread& t) {
    null_check(language_id_utf8, "language_id_utf8");
    null_check(path_utf8, "path_utf8");
    null_check(result, "result");
    *result = create_handle(t, Source::from_file(language_id_utf8, path_utf8));
  });
}

// Text goes out through a caller's buffer, while result is a size and not a handle.
POLY_EXPORT poly_status poly_language_get_id(poly_thread thread, poly_language language,
                                             char* buffer, size_t buffer_size, size_t* result) {
  return enter(thread, __func__, [&](IsolateThread& t) {
    // The buffer is not checked here, unlike the language and the result; it is passed with its
    // size to write_text_out, which deals with both.
    null_check(language, "language");
    null_check(result, "result");
    scriptrunner::write_text_out(fetch_as<Language>(t, language)->id(), buffer, buffer_size,
                                 result);
  });
}

}  // extern "C"
