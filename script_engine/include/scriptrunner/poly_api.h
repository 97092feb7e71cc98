/*
 * The C interface of libscriptrunner: a JavaScript engine for native callers.
 *
 * Conventions (they hold for every function below unless its family says otherwise):
 *  1. Every function that enters the library takes the calling thread's `poly_thread` first,
 *     returns a `poly_status`, and writes its results through the pointer arguments that come
 *     last. A null `poly_thread` ends the process with exit status 2.
 *  2. Before anything else a call clears the thread's error state; after a failure,
 *     `poly_get_last_error_info` describes it, and after `poly_pending_exception`,
 *     `poly_get_last_exception` hands out the script exception (once).
 *  3. Handles (`poly_handle` and its aliases) are read as signed 64-bit numbers: 0 is null,
 *     1 to 2^31-1 a slot of the calling thread's handle table, valid on that thread until the
 *     enclosing handle scope closes; a negative value is a global reference, valid on every
 *     thread of the isolate until it is deleted.
 *  4. Text enters as NUL-terminated UTF-8 (or with an explicit byte length where a length
 *     argument is given, SIZE_MAX meaning NUL-terminated). Text leaves through a caller buffer:
 *     (NULL, 0) asks for the UTF-8 length without terminator; a buffer of at least length + 1
 *     bytes receives the text and a NUL; anything else fails and nothing is truncated.
 *  5. A required pointer or handle that is 0 fails with "<name> must be not be null".
 *  6. The library keeps no pointer to caller memory after a call returns, except the data
 *     pointers handed to callbacks, which it never dereferences.
 *
 * Threads: any number of attached threads may call at the same time; each uses only its own
 * `poly_thread`. A context runs on one thread at a time; calls on a context that another
 * thread is running wait for it.
 */
#ifndef SCRIPT_ENGINE_INCLUDE_SCRIPTRUNNER_POLY_API_H_
#define SCRIPT_ENGINE_INCLUDE_SCRIPTRUNNER_POLY_API_H_

#include <signal.h>
#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#if defined(__GNUC__)
// Default visibility keeps the function in the shared library's dynamic symbol table even if the
// library is compiled with hidden visibility.
#define POLY_EXPORT __attribute__((visibility("default")))
#else
#define POLY_EXPORT
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Result of every function that enters the library. */
typedef enum PolyglotStatus {
  // Being zero, it lets a caller test a status as a truth value: nonzero means failure.
  poly_ok = 0,
  // Covers failures raised by the library itself, for instance a handle out of range or memory
  // running out. The record then has a message but no exception object.
  poly_generic_failure = 1,
  // A script failure reached the export. Its exception object is stored with the message, and
  // stays available only until a later call clears the error state.
  poly_pending_exception = 2
} poly_status;

// The struct stays incomplete, so callers can hold a pointer but cannot look inside or allocate
// one.
typedef struct __vorel_isolate_t __vorel_isolate_t;
// A tag of its own, unlike that of the isolate, lets the compiler diagnose a thread passed where
// an isolate is expected.
typedef struct __vorel_isolatethread_t __vorel_isolatethread_t;
typedef __vorel_isolate_t* poly_isolate;
// Belongs to one OS thread. Entry asserts that the caller is the thread it was made for, so it
// must not be shared between threads.
typedef __vorel_isolatethread_t* poly_thread;

// Holds a number in pointer form, not an address: slot 5 is the pointer value 5. Callers must
// never dereference it or compare it with real addresses.
typedef void* poly_handle;
// Has the same C type as a thread-local handle; only the sign separates them. The number -3 is
// looked up in the isolate's table, 3 in the calling thread's table.
typedef poly_handle poly_reference;
// The aliases from here on document intent only. All are void pointers, so the compiler accepts an
// engine where a value is expected, and the mismatch can only be found at run time, when the
// object behind the handle is converted to its expected kind.
typedef poly_handle poly_value;
typedef poly_handle poly_context;
typedef poly_handle poly_context_builder;
typedef poly_handle poly_engine;
typedef poly_handle poly_engine_builder;
typedef poly_handle poly_source;
typedef poly_handle poly_source_builder;
typedef poly_handle poly_language;
typedef poly_handle poly_exception_handle;
typedef poly_handle poly_callback_info;
typedef poly_handle poly_file_system;

/* The description of a thread's last failure; owned by the library (see
 * poly_get_last_error_info). 24 bytes: the message at offset 0, the status at offset 20. */
typedef struct poly_extended_error_info {
  // With 8-byte pointers this takes offsets 0 to 7. The text belongs to the library, so a caller
  // that needs it beyond its next call copies it.
  const char* error_message;
  // Fills offsets 8 to 19, which puts the status at 8 + 12 = 20. Resizing this array would move
  // the status for callers already compiled against the layout.
  char reserved[12];
  // Four bytes at offset 20 end the struct at 24, a multiple of the 8-byte pointer alignment, so
  // no tail padding is added.
  poly_status error_code;
} poly_extended_error_info;

/* Isolate-creation parameters, filled by poly_set_isolate_params. Options in argv[1..]:
 * -Xms<size>, -Xmx<size>, -Xmn<size> (initial heap, maximum heap, young generation), a size
 * being a decimal number of bytes with an optional k, m or g suffix. */
typedef struct PolyglotIsolateParameters {
  // The first of the fields whose order and width form a binary layout shared with compiled
  // callers; the offsets given below assume 8-byte pointers.
  int32_t version;
  // Spells out the four bytes that alignment would insert anyway, since the 64-bit field after it
  // must start at offset 8.
  int32_t reserved_padding;
  // The number in the name is the field's byte offset; the same holds for the other numbered
  // reserved fields.
  int64_t reserved_setting_8;
  int64_t reserved_setting_16;
  int64_t reserved_setting_24;
  // Sits at offset 32. As options start at argv[1], the count includes argv[0]: two options need
  // an argc of 3.
  int32_t argc;
  // Pointer alignment moves this from offset 36 to 40, leaving four bytes of padding after argc.
  char** argv;
  // Follows the pointer directly, at 40 + 8 = 48.
  int32_t reserved_setting_48;
  // The two flags take offsets 52 and 53; two bytes of tail padding then bring the struct to 56
  // bytes.
  char reserved_flag_52;
  char reserved_flag_53;
} poly_isolate_params;

/* The one native callback type: script-callable functions, proxy operations, destroy and
 * recurring callbacks. Returns a value handle, or 0 for none; reports an error only through
 * a poly_throw_* function called before it returns. */
typedef poly_value (*poly_callback)(poly_thread thread, poly_callback_info info);

/* Receives standard output or standard error of an engine or context: the bytes (not
 * NUL-terminated, valid during the call), their count and the data pointer. */
typedef void (*poly_output_handler)(const char* bytes, size_t length, void* data);

// Has the same signature as poly_output_handler, so one C function can serve as both. The length
// must be used, as with any byte range passed without a promised terminator.
typedef void (*poly_log_callback)(const char* bytes, size_t length, void* data);
// Gets nothing but the data pointer, so whatever sink it is to flush must be reachable from there.
typedef void (*poly_flush_callback)(void* data);
// Receives no message and returns nothing; the data pointer is its only context.
typedef void (*poly_fatal_error_callback)(void* data);

/* ---- Isolates and threads. These return plain integers: 0 on success, otherwise one of the
 * runtime codes 1 (refused or unspecified), 2 (null argument), 3 (isolate or thread unknown),
 * 4 (invalid option), 5 (busy: another thread is attached or inside a call). They do not use
 * the per-thread error state. */
POLY_EXPORT int poly_set_isolate_params(poly_isolate_params* params, int argc, char** argv);
// Has two results: the isolate, to be shared with other threads, and a poly_thread for entering
// the library.
POLY_EXPORT int poly_create_isolate(const poly_isolate_params* params, poly_isolate* isolate,
                                    poly_thread* thread);
// Gives an OS thread its own poly_thread. Each thread that wants to call needs this step, because
// a handle made for another thread breaks the ownership rule checked on entry.
POLY_EXPORT int poly_attach_thread(poly_isolate isolate, poly_thread* thread);
// Belongs after the thread's outermost call has returned. Inside a native callback the surrounding
// call is still counted as in progress, and detaching looks at that count.
POLY_EXPORT int poly_detach_thread(poly_thread thread);
// Returns the handle itself instead of a runtime code, so there is no code here to tell one cause
// of failure from another.
POLY_EXPORT poly_thread poly_get_current_thread(poly_isolate isolate);
// Leads back from a thread to its isolate. A callback, which is given only a poly_thread, can use
// it to obtain the isolate that a new thread needs for attaching.
POLY_EXPORT poly_isolate poly_get_isolate(poly_thread thread);
// Other threads should detach first; the busy code 5 stands for threads that are still attached or
// inside a call.
POLY_EXPORT int poly_tear_down_isolate(poly_thread thread);
// Takes the other threads' attachments down too, so their poly_thread handles must not be used
// afterwards, even by threads that never detached themselves.
POLY_EXPORT int poly_detach_all_threads_and_tear_down_isolate(poly_thread thread);

/* ---- Last error and last exception (they do not clear the error state). */
POLY_EXPORT poly_status poly_get_last_error_info(poly_thread thread,
                                                 const poly_extended_error_info** result);
// Call this directly after the failure, since a call through the standard entry clears the state
// first. The result is handed out once, so a second request cannot recover a handle that the
// caller dropped.
POLY_EXPORT poly_status poly_get_last_exception(poly_thread thread, poly_exception_handle* result);

/* ---- Handle scopes and global references. */
POLY_EXPORT poly_status poly_open_handle_scope(poly_thread thread);
// Ends the innermost scope and with it the handles created there. An object needed for longer must
// get a global reference before this call.
POLY_EXPORT poly_status poly_close_handle_scope(poly_thread thread);
// Turns a handle into a negative number that outlives the handle scope. This is also the way to
// pass an object to another thread, where the original slot number would mean a different object
// or none.
POLY_EXPORT poly_status poly_create_reference(poly_thread thread, poly_handle handle,
                                              poly_reference* reference);
// The reference lives in the isolate's table, so deleting it on one thread ends it for the others
// as well. They must have stopped using the number by then.
POLY_EXPORT poly_status poly_delete_reference(poly_thread thread, poly_reference reference);

/* ---- Engines and engine builders. */
POLY_EXPORT poly_status poly_create_engine_builder(poly_thread thread,
                                                   const char** permitted_languages, size_t length,
                                                   poly_engine_builder* result);
// The builder's flag starts as false, so a caller who wants such options must opt in.
POLY_EXPORT poly_status poly_engine_builder_allow_experimental_options(
    poly_thread thread, poly_engine_builder engine_builder, bool allow_experimental_options);
// Options are collected in a map by key, with one value for each key. The collected map is checked
// when the engine is built, so building can fail because of an option stored earlier.
POLY_EXPORT poly_status poly_engine_builder_option(poly_thread thread,
                                                   poly_engine_builder engine_builder,
                                                   const char* key_utf8, const char* value_utf8);
// One data pointer serves both handlers. These streams are the fallback for contexts on the engine
// that set no handler of their own.
POLY_EXPORT poly_status poly_engine_builder_output(poly_thread thread,
                                                   poly_engine_builder engine_builder,
                                                   poly_output_handler stdout_handler,
                                                   poly_output_handler stderr_handler, void* data);
POLY_EXPORT poly_status poly_engine_builder_set_constrained_sandbox_policy(
    poly_thread thread, poly_engine_builder engine_builder);
// The engine copies the settings, so later changes to the builder reach only engines built
// afterwards.
POLY_EXPORT poly_status poly_engine_builder_build(poly_thread thread,
                                                  poly_engine_builder engine_builder,
                                                  poly_engine* result);
// The short way to an engine when nothing needs configuring; it takes no language list, options or
// handlers.
POLY_EXPORT poly_status poly_create_engine(poly_thread thread, poly_engine* result);
// With false, the contexts are all examined before one is closed, so with three contexts and one
// executing, all three stay open. Once the engine is closed, building another context on it fails.
POLY_EXPORT poly_status poly_engine_close(poly_thread thread, poly_engine engine,
                                          bool cancel_if_executing);
// The engine keeps its languages in id order, fixed when it is built. Each array element is a
// handle and therefore subject to the handle scope rules.
POLY_EXPORT poly_status poly_engine_get_languages(poly_thread thread, poly_engine engine,
                                                  poly_language* language_array, size_t* size);

/* ---- Context builders and contexts. */
POLY_EXPORT poly_status poly_create_context_builder(poly_thread thread,
                                                    const char** permitted_languages, size_t length,
                                                    poly_context_builder* result);
// Acts as a default for IO and buffer access, not as an override. With true here and false passed
// to poly_context_builder_allow_io, the context gets no file system, whichever call came first.
POLY_EXPORT poly_status poly_context_builder_allow_all_access(poly_thread thread,
                                                              poly_context_builder context_builder,
                                                              bool allow_all_access);
// An explicit value outweighs the all-access setting in both directions; only while it is unset
// does buffer access follow that setting, and without either it is off.
POLY_EXPORT poly_status poly_context_builder_allow_buffer_access_constrained_policy(
    poly_thread thread, poly_context_builder context_builder, bool allow_buffer_access);
POLY_EXPORT poly_status poly_context_builder_allow_create_thread(
    poly_thread thread, poly_context_builder context_builder, bool allow_create_thread);
POLY_EXPORT poly_status poly_context_builder_allow_experimental_options(
    poly_thread thread, poly_context_builder context_builder, bool allow_experimental_options);
// Shares one setting with poly_context_builder_set_file_system. True selects the host's files,
// false selects none, and either replaces the choice of a custom file system made earlier.
POLY_EXPORT poly_status poly_context_builder_allow_io(poly_thread thread,
                                                      poly_context_builder context_builder,
                                                      bool allow_io);
POLY_EXPORT poly_status poly_context_builder_allow_native_access(
    poly_thread thread, poly_context_builder context_builder, bool allow_native_access);
POLY_EXPORT poly_status poly_context_builder_allow_polyglot_access(
    poly_thread thread, poly_context_builder context_builder, bool allow_polyglot_access);
// Lets several contexts share one engine. Without this call a build makes a private engine that
// permits the same languages as the builder.
POLY_EXPORT poly_status poly_context_builder_engine(poly_thread thread,
                                                    poly_context_builder context_builder,
                                                    poly_engine engine);
// A build checks the collected options before it makes an engine or a script context, so a
// rejected option leaves nothing half built.
POLY_EXPORT poly_status poly_context_builder_option(poly_thread thread,
                                                    poly_context_builder context_builder,
                                                    const char* key_utf8, const char* value_utf8);
// Each stream is decided on its own: with only a stdout handler set, error output still goes to
// the engine's handler.
POLY_EXPORT poly_status poly_context_builder_output(poly_thread thread,
                                                    poly_context_builder context_builder,
                                                    poly_output_handler stdout_handler,
                                                    poly_output_handler stderr_handler, void* data);
POLY_EXPORT poly_status poly_context_builder_set_constrained_sandbox_policy(
    poly_thread thread, poly_context_builder context_builder);
// The path must start with a slash: "/srv/app" passes, "app" and "./app" do not. It is handed to
// the host file system or the empty one; a custom file system does not receive it from the build.
POLY_EXPORT poly_status poly_context_builder_set_current_working_directory(
    poly_thread thread, poly_context_builder context_builder, const char* path);
// Overrides an earlier poly_context_builder_allow_io and is itself overridden by a later one. The
// build uses the given object as it is, so contexts built from one builder share it.
POLY_EXPORT poly_status poly_context_builder_set_file_system(poly_thread thread,
                                                             poly_context_builder context_builder,
                                                             poly_file_system file_system);
// Accepts forms such as "Z", "GMT" or "+0530" directly. A region such as "Europe/Paris" passes
// only if the host has a regular file for it in its zoneinfo directory, so the answer can differ
// between machines.
POLY_EXPORT poly_status poly_context_builder_timezone(poly_thread thread,
                                                      poly_context_builder context_builder,
                                                      const char* zone_utf8);
// Can be repeated: each build reads the settings anew and gives a separate context. It fails if
// the chosen engine has been closed in the meantime.
POLY_EXPORT poly_status poly_context_builder_build(poly_thread thread,
                                                   poly_context_builder context_builder,
                                                   poly_context* result);
// Goes from a language list to a context without a builder handle. The length counts the strings
// in the array, not their bytes.
POLY_EXPORT poly_status poly_create_context(poly_thread thread, const char** permitted_languages,
                                            size_t length, poly_context* result);
// The flag has the same name as that of poly_engine_close, but this call names one context, where
// an engine takes its contexts down with it.
POLY_EXPORT poly_status poly_context_close(poly_thread thread, poly_context context,
                                           bool cancel_if_executing);
// An exception thrown by the script comes back as poly_pending_exception, while a language the
// context does not offer is a generic failure. Native callbacks of the script run inside this
// call, on the same thread.
POLY_EXPORT poly_status poly_context_eval(poly_thread thread, poly_context context,
                                          const char* language_id_utf8, const char* name_utf8,
                                          const char* source_utf8, poly_value* result);
// Takes no language or name, because the source object was created with them. A source can thus be
// prepared once and evaluated in several contexts.
POLY_EXPORT poly_status poly_context_eval_source(poly_thread thread, poly_context context,
                                                 poly_source source, poly_value* result);
// Bindings are asked for by language, so the id must be one that the context offers.
POLY_EXPORT poly_status poly_context_get_bindings(poly_thread thread, poly_context context,
                                                  const char* language_id_utf8, poly_value* result);
// Also reaches the private engine of a context built without a shared one. Closing that engine
// closes the context too.
POLY_EXPORT poly_status poly_context_get_engine(poly_thread thread, poly_context context,
                                                poly_engine* result);
// Needs no language id, unlike poly_context_get_bindings.
POLY_EXPORT poly_status poly_context_get_polyglot_bindings(poly_thread thread, poly_context context,
                                                           poly_value* result);
// The running thread is busy in its own call, so the request usually comes from a second attached
// thread. That thread needs its own poly_thread and a global reference to the context, since a
// slot number of the first thread means nothing there.
POLY_EXPORT poly_status poly_context_interrupt(poly_thread thread, poly_context context);
// Takes the same arguments as poly_context_eval, so source text can be checked before anything is
// evaluated.
POLY_EXPORT poly_status poly_context_parse(poly_thread thread, poly_context context,
                                           const char* language_id_utf8, const char* name_utf8,
                                           const char* source_utf8, poly_value* result);
// Here poly_ok answers for the request alone; it does not tell the caller that the context has
// finished closing.
POLY_EXPORT poly_status poly_context_request_close_async(poly_thread thread, poly_context context);
// Stores the handle's number, not the context, and each file operation resolves it on its own
// thread. A slot number therefore stops working when its scope closes or another thread runs the
// operation; a negative global reference does not have that limit.
POLY_EXPORT poly_status poly_file_system_set_context(poly_thread thread,
                                                     poly_file_system file_system,
                                                     poly_context context);

/* ---- Sources and languages. */
POLY_EXPORT poly_status poly_create_source_builder(poly_thread thread, const char* language_id_utf8,
                                                   const char* name_utf8, const char* source_utf8,
                                                   poly_source_builder* result);
// Changes the builder, so it has to come before poly_source_builder_build to affect the source.
POLY_EXPORT poly_status poly_source_builder_set_mime_type(poly_thread thread,
                                                          poly_source_builder source,
                                                          const char* mimeType);
// Turns the collected settings into a source handle, which poly_context_eval_source accepts; the
// builder handle itself is of another kind.
POLY_EXPORT poly_status poly_source_builder_build(poly_thread thread, poly_source_builder source,
                                                  poly_source* result);
// The second string is a path, not program text; text already in memory goes through a source
// builder.
POLY_EXPORT poly_status poly_create_source(poly_thread thread, const char* language_id_utf8,
                                           const char* path_utf8, poly_source* result);
// For the id "js", a first call with (NULL, 0) gives 2. The second call then needs a buffer of at
// least 3 bytes, because the terminator is not part of the reported length.
POLY_EXPORT poly_status poly_language_get_id(poly_thread thread, poly_language language,
                                             char* buffer, size_t buffer_size, size_t* result);

/* ---- Runtime services. */
POLY_EXPORT poly_status poly_register_log_handler_callbacks(
    poly_thread thread, poly_log_callback logCallback, poly_flush_callback flushCallback,
    poly_fatal_error_callback fatalErrorCallback, void* data);
// The interval is in nanoseconds, so 10 milliseconds are 10000000. The library keeps the data
// pointer for the callback, and what it points to must live as long as the callback can run.
POLY_EXPORT poly_status poly_register_recurring_callback(poly_thread thread, int64_t interval_nanos,
                                                         poly_callback callback, void* data);
// Yields the address of the number rather than its value, hence the double pointer. The caller
// reads through the address and must not free it.
POLY_EXPORT poly_status poly_perf_data_get_address_of_int64_t(poly_thread thread,
                                                              const char* key_utf8,
                                                              int64_t** result);
POLY_EXPORT poly_status poly_system_gc(poly_thread thread);
// Returns nothing and takes an isolate, for a signal handler that has no poly_thread at hand. The
// last two arguments are those that a handler installed with SA_SIGINFO receives, and can be
// passed on unchanged.
POLY_EXPORT void poly_handle_segfault_in_isolate(poly_isolate isolate, siginfo_t* signal_info,
                                                 void* signal_context);
// The variant for a handler that knows the thread; like the isolate variant it yields no status,
// so there is nothing to check afterwards.
POLY_EXPORT void poly_handle_segfault_in_thread(poly_thread thread, siginfo_t* signal_info,
                                                void* signal_context);
POLY_EXPORT poly_status poly_vmruntime_initialize(poly_thread thread);
POLY_EXPORT poly_status poly_vmruntime_shutdown(poly_thread thread);

/* ---- Value creation. */
POLY_EXPORT poly_status poly_create_null(poly_thread thread, poly_context context,
                                         poly_value* result);
POLY_EXPORT poly_status poly_create_boolean(poly_thread thread, poly_context context, bool value,
                                            poly_value* result);
// Takes a single 16-bit unit. A character above U+FFFF, such as an emoji, does not fit and has to
// be created as a string.
POLY_EXPORT poly_status poly_create_character(poly_thread thread, poly_context context,
                                              uint16_t character, poly_value* result);
POLY_EXPORT poly_status poly_create_int8(poly_thread thread, poly_context context, int8_t value,
                                         poly_value* result);
POLY_EXPORT poly_status poly_create_int16(poly_thread thread, poly_context context, int16_t value,
                                          poly_value* result);
POLY_EXPORT poly_status poly_create_int32(poly_thread thread, poly_context context, int32_t value,
                                          poly_value* result);
POLY_EXPORT poly_status poly_create_int64(poly_thread thread, poly_context context, int64_t value,
                                          poly_value* result);
POLY_EXPORT poly_status poly_create_uint8(poly_thread thread, poly_context context, uint8_t value,
                                          poly_value* result);
POLY_EXPORT poly_status poly_create_uint16(poly_thread thread, poly_context context, uint16_t value,
                                           poly_value* result);
// The widest unsigned creator. Larger whole numbers go through poly_create_int64, which reaches
// 2^63-1.
POLY_EXPORT poly_status poly_create_uint32(poly_thread thread, poly_context context, uint32_t value,
                                           poly_value* result);
// The nearest float to 0.1 is about 0.100000001490116, so a decimal constant keeps more digits
// through poly_create_double.
POLY_EXPORT poly_status poly_create_float(poly_thread thread, poly_context context, float value,
                                          poly_value* result);
POLY_EXPORT poly_status poly_create_double(poly_thread thread, poly_context context, double value,
                                           poly_value* result);
// The length counts bytes, not characters: "é" needs 2. An explicit length also lets the text come
// from a buffer without a terminator.
POLY_EXPORT poly_status poly_create_string_utf8(poly_thread thread, poly_context context,
                                                const char* string_utf8, size_t length,
                                                poly_value* result);
// The length counts handles. The handle array itself can be reused or freed after the call, since
// the library keeps no pointer to it.
POLY_EXPORT poly_status poly_create_array(poly_thread thread, poly_context context,
                                          const poly_value* value_array, size_t array_length,
                                          poly_value* result);
POLY_EXPORT poly_status poly_create_object(poly_thread thread, poly_context context,
                                           poly_value* result);

/* ---- Value tests and conversions. */
POLY_EXPORT poly_status poly_value_is_null(poly_thread thread, poly_value value, bool* result);
POLY_EXPORT poly_status poly_value_is_boolean(poly_thread thread, poly_value value, bool* result);
POLY_EXPORT poly_status poly_value_is_number(poly_thread thread, poly_value value, bool* result);
POLY_EXPORT poly_status poly_value_is_string(poly_thread thread, poly_value value, bool* result);
// An int8_t spans -128 to 127, so 200 is out of range here although it lies within the range of
// poly_value_fits_in_uint8. Asking first avoids a failed conversion.
POLY_EXPORT poly_status poly_value_fits_in_int8(poly_thread thread, poly_value value, bool* result);
POLY_EXPORT poly_status poly_value_fits_in_int16(poly_thread thread, poly_value value,
                                                 bool* result);
POLY_EXPORT poly_status poly_value_fits_in_int32(poly_thread thread, poly_value value,
                                                 bool* result);
POLY_EXPORT poly_status poly_value_fits_in_int64(poly_thread thread, poly_value value,
                                                 bool* result);
// The range is 0 to 255, so negative numbers such as -1 are out, as they are for the wider
// unsigned tests.
POLY_EXPORT poly_status poly_value_fits_in_uint8(poly_thread thread, poly_value value,
                                                 bool* result);
POLY_EXPORT poly_status poly_value_fits_in_uint16(poly_thread thread, poly_value value,
                                                  bool* result);
POLY_EXPORT poly_status poly_value_fits_in_uint32(poly_thread thread, poly_value value,
                                                  bool* result);
POLY_EXPORT poly_status poly_value_fits_in_float(poly_thread thread, poly_value value,
                                                 bool* result);
POLY_EXPORT poly_status poly_value_fits_in_double(poly_thread thread, poly_value value,
                                                  bool* result);
POLY_EXPORT poly_status poly_value_as_boolean(poly_thread thread, poly_value value, bool* result);
POLY_EXPORT poly_status poly_value_as_int8(poly_thread thread, poly_value value, int8_t* result);
POLY_EXPORT poly_status poly_value_as_int16(poly_thread thread, poly_value value, int16_t* result);
POLY_EXPORT poly_status poly_value_as_int32(poly_thread thread, poly_value value, int32_t* result);
POLY_EXPORT poly_status poly_value_as_int64(poly_thread thread, poly_value value, int64_t* result);
POLY_EXPORT poly_status poly_value_as_uint8(poly_thread thread, poly_value value, uint8_t* result);
POLY_EXPORT poly_status poly_value_as_uint16(poly_thread thread, poly_value value,
                                             uint16_t* result);
POLY_EXPORT poly_status poly_value_as_uint32(poly_thread thread, poly_value value,
                                             uint32_t* result);
POLY_EXPORT poly_status poly_value_as_float(poly_thread thread, poly_value value, float* result);
POLY_EXPORT poly_status poly_value_as_double(poly_thread thread, poly_value value, double* result);
// The reported length is in UTF-8 bytes: "€5" has two characters but 3 + 1 = 4 bytes, and needs a
// buffer of 5. A buffer of 4 fails and receives no shortened text.
POLY_EXPORT poly_status poly_value_as_string_utf8(poly_thread thread, poly_value value,
                                                  char* buffer, size_t buffer_size, size_t* result);
POLY_EXPORT poly_status poly_value_to_string_utf8(poly_thread thread, poly_value value,
                                                  char* buffer, size_t buffer_size, size_t* result);

/* ---- Members, array elements and execution. */
POLY_EXPORT poly_status poly_value_has_member(poly_thread thread, poly_value value,
                                              const char* identifier_utf8, bool* result);
POLY_EXPORT poly_status poly_value_get_member(poly_thread thread, poly_value value,
                                              const char* identifier_utf8, poly_value* result);
// The last argument is an input here, not a result; only the status tells whether the write
// succeeded.
POLY_EXPORT poly_status poly_value_put_member(poly_thread thread, poly_value value,
                                              const char* identifier_utf8, poly_value member);
// Two answers come back: the status says whether the call worked, and the boolean carries the
// outcome of the removal.
POLY_EXPORT poly_status poly_value_remove_member(poly_thread thread, poly_value value,
                                                 const char* identifier_utf8, bool* result);
/* Takes the entry value of *size as the capacity of `result` when `result` is given. */
POLY_EXPORT poly_status poly_value_get_member_keys(poly_thread thread, poly_context context,
                                                   poly_value value, size_t* size,
                                                   poly_value* result);
POLY_EXPORT poly_status poly_value_has_array_elements(poly_thread thread, poly_value value,
                                                      bool* result);
// The size is signed 64-bit, like the index arguments below, so a loop can use one type for both.
POLY_EXPORT poly_status poly_value_get_array_size(poly_thread thread, poly_value value,
                                                  int64_t* result);
POLY_EXPORT poly_status poly_value_get_array_element(poly_thread thread, poly_value value,
                                                     int64_t index, poly_value* result);
// The element is passed as a handle, so a C number must first become a value through one of the
// creation functions.
POLY_EXPORT poly_status poly_value_set_array_element(poly_thread thread, poly_value value,
                                                     int64_t index, poly_value element);
POLY_EXPORT poly_status poly_value_remove_array_element(poly_thread thread, poly_value value,
                                                        int64_t index, bool* result);
POLY_EXPORT poly_status poly_value_can_execute(poly_thread thread, poly_value value, bool* result);
// args_size counts handles, not bytes. If the function is a native callback, it runs before this
// call returns and receives the same poly_thread, which entry has made the current one.
POLY_EXPORT poly_status poly_value_execute(poly_thread thread, poly_value value,
                                           const poly_value* args, int32_t args_size,
                                           poly_value* result);

/* ---- Byte buffers. */
POLY_EXPORT poly_status poly_create_byte_buffer(poly_thread thread, poly_context context,
                                                const void* data, size_t length,
                                                poly_value* result);
POLY_EXPORT poly_status poly_value_is_buffer(poly_thread thread, poly_value value, bool* result);
// The source is binary, so the caller must rely on the reported size and not on a terminator to
// find the end.
POLY_EXPORT poly_status poly_value_as_byte_buffer(poly_thread thread, poly_value value,
                                                  char* buffer, size_t buffer_size, size_t* result);
// Has no output for a byte count, so a caller cannot learn of a shorter copy; it should ask for no
// more bytes than the buffer holds.
POLY_EXPORT poly_status poly_read_from_byte_buffer(poly_thread thread, poly_context context,
                                                   poly_value byte_buffer, void* data,
                                                   size_t length);
// Copies in the other direction, from caller memory into the buffer, which is why data is const
// here. It too reports nothing but a status.
POLY_EXPORT poly_status poly_write_to_byte_buffer(poly_thread thread, poly_context context,
                                                  poly_value byte_buffer, const void* data,
                                                  size_t length);

/* ---- Proxies and native data. */
POLY_EXPORT poly_status poly_create_proxy_array(
    poly_thread thread, poly_context context, void* data, poly_callback get_callback,
    poly_callback set_callback, poly_callback remove_callback, poly_callback get_size_callback,
    poly_callback get_iterator_callback, poly_callback destroy_callback, poly_value* result);
// The callbacks all have one type, so the compiler cannot notice two of them swapped. Their order
// matters: put comes before get here, while the array proxy starts with get.
POLY_EXPORT poly_status poly_create_proxy_object(
    poly_thread thread, poly_context context, void* data, poly_callback get_member_keys_callback,
    poly_callback has_member_callback, poly_callback put_member_callback,
    poly_callback get_member_callback, poly_callback remove_member_callback,
    poly_callback destroy_callback, poly_value* result);
// Has the parameters of poly_create_proxy_object plus an iterator callback, inserted before the
// destroy callback. Code adapted from one to the other must shift the destroy argument by one
// place.
POLY_EXPORT poly_status poly_create_proxy_iterable_object(
    poly_thread thread, poly_context context, void* data, poly_callback get_member_keys_callback,
    poly_callback has_member_callback, poly_callback put_member_callback,
    poly_callback get_member_callback, poly_callback remove_member_callback,
    poly_callback get_iterator_callback, poly_callback destroy_callback, poly_value* result);
POLY_EXPORT poly_status poly_create_proxy_iterator(poly_thread thread, poly_context context,
                                                   void* data, poly_callback has_next_callback,
                                                   poly_callback get_next_callback,
                                                   poly_callback destroy_callback,
                                                   poly_value* result);
// Here data follows the two callbacks, while in the other proxy creators it stands before them.
POLY_EXPORT poly_status poly_create_proxy_function(poly_thread thread, poly_context context,
                                                   poly_callback callback,
                                                   poly_callback destroy_callback, void* data,
                                                   poly_value* value);
// Takes no context, because a context builder needs the file system before the context exists;
// poly_file_system_set_context makes the link later. The ignored slots hold their places, each
// numbered by its position counting the thread as 1, and removing one would shift the callbacks
// behind it.
POLY_EXPORT poly_status poly_create_proxy_file_system(
    poly_thread thread, void* data, poly_callback parse_path_uri_callback,
    poly_callback parse_path_string_callback, poly_callback check_access_callback,
    poly_callback ignored_slot_6, poly_callback ignored_slot_7,
    poly_callback new_byte_channel_callback, poly_callback ignored_slot_9,
    poly_callback to_absolute_path_callback, poly_callback to_real_path_callback,
    poly_callback read_attributes_callback, poly_callback destroy_callback,
    poly_file_system* result);
// Unlike the file system, a channel is created for a context that already exists. Slots 4 and 11
// are again numbered by parameter position and keep the later callbacks in place.
POLY_EXPORT poly_status poly_create_proxy_seekable_byte_channel(
    poly_thread thread, poly_context context, void* data, poly_callback ignored_slot_4,
    poly_callback close_callback, poly_callback read_callback, poly_callback write_callback,
    poly_callback position_callback, poly_callback set_position_callback,
    poly_callback size_callback, poly_callback ignored_slot_11, poly_callback destroy_callback,
    poly_value* result);
// Hands back a pointer that the library only carries and never dereferences, so its lifetime and
// type are the caller's concern.
POLY_EXPORT poly_status poly_value_get_native_data(poly_thread thread, poly_value value,
                                                   void** result);

/* ---- Native functions and callback information. */
POLY_EXPORT poly_status poly_create_function(poly_thread thread, poly_context context,
                                             poly_callback callback, void* data, poly_value* value);
// The arguments arrive in call order. The info handle describes one callback, so a callback that
// needs an argument after it returns should make a global reference to it.
POLY_EXPORT poly_status poly_get_callback_info(poly_thread thread, poly_callback_info callback_info,
                                               size_t* argc, poly_value* argv, void** data);

/* ---- Exceptions. */
POLY_EXPORT poly_status poly_value_is_exception(poly_thread thread, poly_value exception,
                                                bool* result);
// Works on a script value that is an exception, for instance one caught in a script. An exception
// handle from poly_get_last_exception has its own function, poly_exception_get_message.
POLY_EXPORT poly_status poly_value_get_exception_message(poly_thread thread, poly_value exception,
                                                         char* buffer, size_t buffer_size,
                                                         size_t* result);
POLY_EXPORT poly_status poly_value_throw_exception(poly_thread thread, poly_value exception);
POLY_EXPORT poly_status poly_exception_is_syntax_error(poly_thread thread,
                                                       poly_exception_handle exception,
                                                       bool* result);
POLY_EXPORT poly_status poly_exception_is_cancelled(poly_thread thread,
                                                    poly_exception_handle exception, bool* result);
POLY_EXPORT poly_status poly_exception_is_internal_error(poly_thread thread,
                                                         poly_exception_handle exception,
                                                         bool* result);
POLY_EXPORT poly_status poly_exception_is_interrupted(poly_thread thread,
                                                      poly_exception_handle exception,
                                                      bool* result);
POLY_EXPORT poly_status poly_exception_is_resource_exhausted(poly_thread thread,
                                                             poly_exception_handle exception,
                                                             bool* result);
POLY_EXPORT poly_status poly_exception_is_guest_exception(poly_thread thread,
                                                          poly_exception_handle exception,
                                                          bool* result);
POLY_EXPORT poly_status poly_exception_is_host_exception(poly_thread thread,
                                                         poly_exception_handle exception,
                                                         bool* result);
// Ask this before poly_exception_get_object, since an exception need not carry a script value.
POLY_EXPORT poly_status poly_exception_has_object(poly_thread thread,
                                                  poly_exception_handle exception, bool* result);
POLY_EXPORT poly_status poly_exception_get_object(poly_thread thread,
                                                  poly_exception_handle exception,
                                                  poly_value* result);
// Copies the text into the caller's buffer, so it stays valid after later calls, unlike the
// message pointer in poly_extended_error_info.
POLY_EXPORT poly_status poly_exception_get_message(poly_thread thread,
                                                   poly_exception_handle exception, char* buffer,
                                                   size_t buffer_size, size_t* result);
POLY_EXPORT poly_status poly_exception_get_stack_trace(poly_thread thread,
                                                       poly_exception_handle exception,
                                                       char* buffer, size_t buffer_size,
                                                       size_t* result);
POLY_EXPORT poly_status poly_exception_get_guest_stack_trace(poly_thread thread,
                                                             poly_exception_handle exception,
                                                             char* buffer, size_t buffer_size,
                                                             size_t* result);
// Only records the exception; the callback keeps running and must return by itself. The raise
// happens after that return, as a host exception with this message.
POLY_EXPORT poly_status poly_throw_exception(poly_thread thread, const char* message_utf8);
// The identifier selects the typed kind: "NoSuchFileException" gives the missing-file kind, while
// an unlisted or differently capitalised name gives the plain runtime kind and no failure.
POLY_EXPORT poly_status poly_throw_custom_exception(poly_thread thread, const char* identifier,
                                                    const char* message_utf8);
// The script receives the value itself as what was thrown, not a host exception wrapped around it,
// so a catch block can examine its members.
POLY_EXPORT poly_status poly_throw_exception_object(poly_thread thread, poly_value exc_obj);

#ifdef __cplusplus
}  // extern "C"
#endif

#endif  // SCRIPT_ENGINE_INCLUDE_SCRIPTRUNNER_POLY_API_H_
