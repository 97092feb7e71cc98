// Engines, context builders, contexts, sources and evaluation.
#include <cstdint>
#include <cstdio>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "script_engine/tests/engine_test_support.h"
#include "scriptrunner/poly_api.h"

namespace scriptrunner::testing {
namespace {

using poly_context = IsolateTest;

// Checks the library from the outside through its C API: each test builds engines, builders or
// sources, runs small scripts and compares the returned status, the last-error text and the
// captured output. Settings gather on a builder, a build call turns them into an engine, context
// or source, and evaluation then reports ok, a generic failure or a pending script exception. The
// fixture supplies one isolate, its thread and one open handle scope, and the handles made here
// rely on that scope. Output objects are passed to handlers by address, so they are declared in
// the test body and stay alive while scripts print.
TEST_F(poly_context, TwoContextsOnOneEngine) {
  poly_engine engine = nullptr;
  ASSERT_EQ(poly_create_engine(thread_, &engine), poly_ok);
  Output first_output;
  Output second_output;
  ::poly_context contexts[2] = {};
  Output* outputs[2] = {&first_output, &second_output};
  for (int i = 0; i < 2; ++i) {
    poly_context_builder builder = nullptr;
    ASSERT_EQ(poly_create_context_builder(thread_, nullptr, 0, &builder), poly_ok);
    ASSERT_EQ(poly_context_builder_engine(thread_, builder, engine), poly_ok);
    // Passing the prepared builder keeps build_context from creating a default one, which would
    // not be tied to the shared engine.
    contexts[i] = build_context(thread_, outputs[i], nullptr, builder);
    ASSERT_NE(contexts[i], nullptr);
  }
  for (int i = 0; i < 2; ++i) {
    poly_value result = nullptr;
    ASSERT_EQ(eval(thread_, contexts[i], "print('hi'); 6*7", &result), poly_ok);
    int32_t value = 0;
    ASSERT_EQ(poly_value_as_int32(thread_, result, &value), poly_ok);
    EXPECT_EQ(value, 42);
    // Exactly one "hi" in each Output shows that contexts sharing an engine still print to their
    // own handlers.
    EXPECT_EQ(outputs[i]->text(), "hi\n");
  }
  // Each context has its own globals.
  ASSERT_EQ(eval(thread_, contexts[0], "var shared = 1"), poly_ok);
  ASSERT_EQ(eval(thread_, contexts[1], "print(typeof shared)"), poly_ok);
  // The "hi" line is left from the loop above, because Output appends until it is cleared; only
  // "undefined" comes from this evaluation.
  EXPECT_EQ(second_output.text(), "hi\nundefined\n");

  poly_engine context_engine = nullptr;
  ASSERT_EQ(poly_context_get_engine(thread_, contexts[0], &context_engine), poly_ok);
  size_t count = 0;
  // A null array asks only for the number of languages, so no storage is needed here.
  ASSERT_EQ(poly_engine_get_languages(thread_, context_engine, nullptr, &count), poly_ok);
  EXPECT_EQ(count, 1u);
}

// Follows one thrown error through two separate stores: the last-error record, which the next
// successful call clears, and the pending exception, which stays until it is fetched.
TEST_F(poly_context, ScriptExceptionIsPendingAndFetchedOnce) {
  Output output;
  ::poly_context context = build_context(thread_, &output);
  EXPECT_EQ(eval(thread_, context, "throw new Error('x')"), poly_pending_exception);
  const poly_extended_error_info* info = nullptr;
  ASSERT_EQ(poly_get_last_error_info(thread_, &info), poly_ok);
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->error_code, poly_pending_exception);
  // rfind with position 0 tests for a prefix, so the stack trace that follows may vary. The raw
  // message is read here because last_error() cuts off the trace heading this line checks.
  EXPECT_EQ(std::string(info->error_message).rfind("Error: x\nThe full stack trace is:\n", 0), 0u)
      << info->error_message;

  // A successful call in between clears the record but keeps the exception.
  ASSERT_EQ(poly_open_handle_scope(thread_), poly_ok);
  EXPECT_EQ(last_error(thread_), "");
  poly_exception_handle exception = nullptr;
  ASSERT_EQ(poly_get_last_exception(thread_, &exception), poly_ok);
  EXPECT_NE(exception, nullptr);
  // The variable still holds the handle from the first fetch, so a null afterwards proves that the
  // second call wrote to it.
  ASSERT_EQ(poly_get_last_exception(thread_, &exception), poly_ok);
  EXPECT_EQ(exception, nullptr);

  // A syntax error is a script exception too, when evaluating and when parsing.
  EXPECT_EQ(eval(thread_, context, "let x y"), poly_pending_exception);
  EXPECT_EQ(last_error(thread_).rfind("SyntaxError", 0), 0u) << last_error(thread_);
  poly_value parsed = nullptr;
  // "a b" is no valid script, so parsing alone must raise the exception, with nothing evaluated.
  EXPECT_EQ(poly_context_parse(thread_, context, "js", "p.js", "a b", &parsed),
            poly_pending_exception);
  EXPECT_EQ(poly_context_parse(thread_, context, "js", "p.js", "print('parsed')", &parsed),
            poly_ok);
  EXPECT_NE(parsed, nullptr);
  // Parsing must not run the code: had "print('parsed')" been executed, its text would be here.
  EXPECT_EQ(output.text(), "");
}

// Closing a context must stop evaluation and value access, yet still let the caller give back the
// references it holds. Otherwise cleanup after a close could not succeed.
TEST_F(poly_context, ClosedContextRefusesWorkButReleasesValues) {
  ::poly_context context = build_context(thread_, nullptr);
  poly_value bindings = nullptr;
  ASSERT_EQ(poly_context_get_bindings(thread_, context, "js", &bindings), poly_ok);
  poly_reference kept = nullptr;
  // The reference keeps the bindings reachable independently of the handle scope, so the test can
  // use them after the close and delete them explicitly.
  ASSERT_EQ(poly_create_reference(thread_, bindings, &kept), poly_ok);

  ASSERT_EQ(poly_context_close(thread_, context, false), poly_ok);
  // Closing twice is accepted, so callers need not track whether a context was closed before.
  ASSERT_EQ(poly_context_close(thread_, context, false), poly_ok);
  EXPECT_EQ(eval(thread_, context, "1"), poly_generic_failure);
  EXPECT_EQ(last_error(thread_), "The context is already closed.");
  bool flag = false;
  // Values belonging to the context are refused with the same message as evaluation, even when
  // reached through a global reference.
  EXPECT_EQ(poly_value_has_member(thread_, kept, "print", &flag), poly_generic_failure);
  EXPECT_EQ(last_error(thread_), "The context is already closed.");
  EXPECT_EQ(poly_delete_reference(thread_, kept), poly_ok);
  // This ends the scope that SetUp opened, and with it the handles made above, after their context
  // was closed. A new scope follows so that the thread again has one open.
  ASSERT_EQ(poly_close_handle_scope(thread_), poly_ok);
  ASSERT_EQ(poly_open_handle_scope(thread_), poly_ok);
  EXPECT_EQ(poly_context_close(thread_, nullptr, false), poly_generic_failure);
  EXPECT_EQ(last_error(thread_), "context must be not be null");
}

// Walks one builder through refused and accepted settings, then builds from it. Some errors appear
// at the setter, such as a relative directory, while others appear only at the build, such as an
// unknown language or option. A refused setter must leave the builder usable, because the same
// builder is built further down.
TEST_F(poly_context, BuilderSettings) {
  poly_context_builder builder = nullptr;
  // A null array is refused only when the length is not zero; other tests pass null with 0 to get
  // the defaults.
  EXPECT_EQ(poly_create_context_builder(thread_, nullptr, 1, &builder), poly_generic_failure);
  EXPECT_EQ(last_error(thread_), "permitted_languages must be not be null");
  const char* languages[] = {"js"};
  // The array really has one element, so the length has to be rejected before any element is read.
  // The value is 7 below the largest int32, 2147483647.
  EXPECT_EQ(poly_create_context_builder(thread_, languages, 2147483640, &builder),
            poly_generic_failure);
  EXPECT_EQ(last_error(thread_), "permitted language array length is too large");

  const char* python[] = {"python"};
  // An unknown language id passes at creation and is reported by the build below, which can list
  // what is installed.
  ASSERT_EQ(poly_create_context_builder(thread_, python, 1, &builder), poly_ok);
  ::poly_context context = nullptr;
  EXPECT_EQ(poly_context_builder_build(thread_, builder, &context), poly_generic_failure);
  EXPECT_EQ(last_error(thread_),
            "A language with id 'python' is not installed. Installed languages are: js.");

  // The variable now names a new builder limited to "js"; the one that asked for "python" is not
  // used again.
  ASSERT_EQ(poly_create_context_builder(thread_, languages, 1, &builder), poly_ok);
  EXPECT_EQ(poly_context_builder_set_current_working_directory(thread_, builder, "tmp"),
            poly_generic_failure);
  EXPECT_EQ(last_error(thread_), "WorkingDirectory must be an absolute path.");
  EXPECT_EQ(poly_context_builder_set_current_working_directory(thread_, builder, "/tmp"), poly_ok);
  // Covers three ways to write a zone: a name, a bare offset and an offset with a GMT prefix.
  for (const char* zone : {"UTC", "+02:00", "GMT-5"}) {
    EXPECT_EQ(poly_context_builder_timezone(thread_, builder, zone), poly_ok) << zone;
  }
  EXPECT_EQ(poly_context_builder_timezone(thread_, builder, "Not/AZone"), poly_generic_failure);
  EXPECT_EQ(last_error(thread_), "Unknown time zone: Not/AZone");
  EXPECT_EQ(poly_context_builder_option(thread_, builder, "inspect", "9229"), poly_ok);
  EXPECT_EQ(poly_context_builder_option(thread_, builder, "inspect.Suspend", "false"), poly_ok);
  EXPECT_EQ(poly_context_builder_allow_all_access(thread_, builder, false), poly_ok);
  EXPECT_EQ(poly_context_builder_allow_create_thread(thread_, builder, false), poly_ok);
  EXPECT_EQ(poly_context_builder_allow_native_access(thread_, builder, false), poly_ok);
  EXPECT_EQ(poly_context_builder_allow_polyglot_access(thread_, builder, false), poly_ok);
  EXPECT_EQ(poly_context_builder_allow_experimental_options(thread_, builder, false), poly_ok);
  EXPECT_EQ(poly_context_builder_set_constrained_sandbox_policy(thread_, builder), poly_ok);
  EXPECT_EQ(poly_context_builder_set_file_system(thread_, builder, nullptr), poly_generic_failure);
  EXPECT_EQ(last_error(thread_), "file_system must be not be null");
  // Handles of different kinds share one C type, so this compiles and the mismatch has to be
  // caught at run time.
  EXPECT_EQ(poly_context_builder_set_file_system(thread_, builder, builder), poly_generic_failure);
  EXPECT_EQ(last_error(thread_), "Cannot cast context builder to file system");

  // Output: a null handler leaves its stream; the debugger options build a normal context.
  Output out;
  Output err;
  ASSERT_EQ(poly_context_builder_output(thread_, builder, Output::handler, Output::handler, &out),
            poly_ok);
  // With both handlers null, this must not replace the output handler or its data pointer. If it
  // did, the text expected in `out` would be lost or land in `err`.
  ASSERT_EQ(poly_context_builder_output(thread_, builder, nullptr, nullptr, &err), poly_ok);
  ASSERT_EQ(poly_context_builder_output(thread_, builder, nullptr, Output::handler, &err), poly_ok);
  ASSERT_EQ(poly_context_builder_build(thread_, builder, &context), poly_ok);
  ASSERT_EQ(eval(thread_, context, "print('a', 1, true); console.log('log'); console.error('bad')"),
            poly_ok);
  // print joins its arguments with spaces and shares standard output with console.log, while
  // console.error goes to the other stream.
  EXPECT_EQ(out.text(), "a 1 true\nlog\n");
  EXPECT_EQ(err.text(), "bad\n");

  // The builder permitted only "js", so another id is refused at evaluation. The result pointer
  // may be null when the value is not wanted.
  EXPECT_EQ(poly_context_eval(thread_, context, "python", "x.py", "1", nullptr),
            poly_generic_failure);
  EXPECT_EQ(last_error(thread_), "A language with id 'python' is not available in this context.");
  ASSERT_EQ(poly_context_builder_option(thread_, builder, "js.unknown", "1"), poly_ok);
  // This build fails after an earlier one succeeded into the same variable. The steps below keep
  // using `context`, so they depend on a failed build leaving the earlier handle in place.
  EXPECT_EQ(poly_context_builder_build(thread_, builder, &context), poly_generic_failure);
  EXPECT_EQ(last_error(thread_), "Unknown option 'js.unknown'.");

  // Putting a member of the bindings defines a global; polyglot bindings are an own object.
  poly_value bindings = nullptr;
  ASSERT_EQ(poly_context_get_bindings(thread_, context, "js", &bindings), poly_ok);
  poly_value number = nullptr;
  ASSERT_EQ(poly_create_int32(thread_, context, 8, &number), poly_ok);
  ASSERT_EQ(poly_value_put_member(thread_, bindings, "defined", number), poly_ok);
  // Drops the lines printed by the earlier evaluation, so the next comparison sees only the new
  // output: 8 * 2 gives "16".
  out.clear();
  ASSERT_EQ(eval(thread_, context, "print(defined * 2)"), poly_ok);
  EXPECT_EQ(out.text(), "16\n");
  poly_value polyglot = nullptr;
  ASSERT_EQ(poly_context_get_polyglot_bindings(thread_, context, &polyglot), poly_ok);
  // Starts as true so that the false expected below must have been written by the call.
  bool flag = true;
  ASSERT_EQ(poly_value_has_member(thread_, polyglot, "defined", &flag), poly_ok);
  EXPECT_FALSE(flag);
}

// Covers the engine side: the two-step size queries for languages and ids, then an engine that
// carries its own output handler and takes its contexts down when it is closed.
TEST_F(poly_context, EngineLanguagesAndBuilders) {
  EXPECT_EQ(poly_create_engine(thread_, nullptr), poly_generic_failure);
  EXPECT_EQ(last_error(thread_), "result must be not be null");
  poly_engine engine = nullptr;
  ASSERT_EQ(poly_create_engine(thread_, &engine), poly_ok);
  // A value the call should not produce, so reading 1 later proves that the count was written.
  size_t count = 99;
  poly_language language = nullptr;
  EXPECT_EQ(poly_engine_get_languages(thread_, engine, &language, nullptr), poly_generic_failure);
  EXPECT_EQ(last_error(thread_), "size must be not be null");
  ASSERT_EQ(poly_engine_get_languages(thread_, engine, nullptr, &count), poly_ok);
  // This must be an ASSERT: the next call writes into `language`, which has room for one entry
  // only.
  ASSERT_EQ(count, 1u);
  ASSERT_EQ(poly_engine_get_languages(thread_, engine, &language, &count), poly_ok);

  size_t length = 0;
  // A null buffer with size 0 asks for the length. It leaves out the terminator, so "js" gives 2
  // and needs a buffer of 3.
  ASSERT_EQ(poly_language_get_id(thread_, language, nullptr, 0, &length), poly_ok);
  EXPECT_EQ(length, 2u);
  char id[3] = {'x', 'x', 'x'};
  // Two bytes hold the letters but not the terminator, so the call fails instead of truncating.
  // The 'x' fill shows that nothing was written.
  EXPECT_EQ(poly_language_get_id(thread_, language, id, 2, &length), poly_generic_failure);
  EXPECT_EQ(id[0], 'x');
  ASSERT_EQ(poly_language_get_id(thread_, language, id, 3, &length), poly_ok);
  EXPECT_STREQ(id, "js");
  EXPECT_EQ(poly_language_get_id(thread_, language, nullptr, 3, &length), poly_generic_failure);
  EXPECT_EQ(last_error(thread_), "Non zero buffer size passed along with nullptr");

  // An engine builder with output handlers: contexts on its engine print there.
  poly_engine_builder builder = nullptr;
  ASSERT_EQ(poly_create_engine_builder(thread_, nullptr, 0, &builder), poly_ok);
  Output output;
  ASSERT_EQ(poly_engine_builder_output(thread_, builder, Output::handler, nullptr, &output),
            poly_ok);
  // An all-null call must keep the handler set just before, as the output check below relies on
  // it.
  ASSERT_EQ(poly_engine_builder_output(thread_, builder, nullptr, nullptr, nullptr), poly_ok);
  ASSERT_EQ(poly_engine_builder_allow_experimental_options(thread_, builder, true), poly_ok);
  ASSERT_EQ(poly_engine_builder_set_constrained_sandbox_policy(thread_, builder), poly_ok);
  // `engine` is overwritten here, so everything below, including the close, concerns the engine
  // with the output handler and not the first one.
  ASSERT_EQ(poly_engine_builder_build(thread_, builder, &engine), poly_ok);
  poly_context_builder context_builder = nullptr;
  ASSERT_EQ(poly_create_context_builder(thread_, nullptr, 0, &context_builder), poly_ok);
  ASSERT_EQ(poly_context_builder_engine(thread_, context_builder, engine), poly_ok);
  ::poly_context context = nullptr;
  // This context builder has no output handler of its own, so the printed text can reach `output`
  // only through the engine.
  ASSERT_EQ(poly_context_builder_build(thread_, context_builder, &context), poly_ok);
  ASSERT_EQ(eval(thread_, context, "print('engine')"), poly_ok);
  EXPECT_EQ(output.text(), "engine\n");

  // A closed engine closes its contexts and builds no more.
  ASSERT_EQ(poly_engine_close(thread_, engine, false), poly_ok);
  EXPECT_EQ(eval(thread_, context, "1"), poly_generic_failure);
  EXPECT_EQ(poly_context_builder_build(thread_, context_builder, &context), poly_generic_failure);
  EXPECT_EQ(last_error(thread_), "The engine is already closed.");
}

// The MIME type decides whether the same text is run as a script or as a module. One builder makes
// both sources, and a rejected type must leave the last accepted one in force.
TEST_F(poly_context, SourcesAndMimeTypes) {
  poly_source_builder builder = nullptr;
  ASSERT_EQ(poly_create_source_builder(thread_, "js", "m.js", "export const x = 1; x", &builder),
            poly_ok);
  // The order matters: "text/javascript" comes last and is the type that the first build below
  // uses.
  for (const char* valid : {"application/javascript+module", "text/javascript"}) {
    EXPECT_EQ(poly_source_builder_set_mime_type(thread_, builder, valid), poly_ok) << valid;
  }
  // The cases are no slash, an empty type, an empty subtype and one slash too many.
  for (const char* invalid : {"javascript", "/javascript", "application/", "a/b/c"}) {
    EXPECT_EQ(poly_source_builder_set_mime_type(thread_, builder, invalid), poly_generic_failure);
    EXPECT_EQ(last_error(thread_), std::string("Invalid MIME type '") + invalid +
                                       "' provided. A MIME type consists of a type and a subtype "
                                       "separated by '/'.");
  }
  // Still "text/javascript": the same code as a script is a syntax error, as a module not.
  poly_source script = nullptr;
  ASSERT_EQ(poly_source_builder_build(thread_, builder, &script), poly_ok);
  // The type changes after `script` was built and before either source is evaluated, so the
  // results also show that a built source keeps the type it was built with.
  ASSERT_EQ(poly_source_builder_set_mime_type(thread_, builder, "application/javascript+module"),
            poly_ok);
  poly_source module = nullptr;
  ASSERT_EQ(poly_source_builder_build(thread_, builder, &module), poly_ok);
  ::poly_context context = build_context(thread_, nullptr);
  // An export statement is allowed only in modules, so the script form fails with a syntax error.
  EXPECT_EQ(poly_context_eval_source(thread_, context, script, nullptr), poly_pending_exception);
  poly_value name_space = nullptr;
  EXPECT_EQ(poly_context_eval_source(thread_, context, module, &name_space), poly_ok);
  EXPECT_NE(name_space, nullptr);

  poly_source from_file = nullptr;
  EXPECT_EQ(poly_create_source(thread_, "js", "/nonexistent/script.js", &from_file),
            poly_generic_failure);
  EXPECT_EQ(poly_create_source_builder(thread_, nullptr, "n", "c", &builder), poly_generic_failure);
  EXPECT_EQ(last_error(thread_), "language_id_utf8 must be not be null");
}

// The data of an output handler that calls back into the library on the printing thread.
struct ReentrantCall {
  poly_thread thread;
  ::poly_context context;
  // Both statuses start as ok, so finding a failure later proves that the handler ran and that its
  // call was refused.
  poly_status interrupt_status = poly_ok;
  poly_status close_status = poly_ok;
};

// A handler runs while its context is evaluating on the same thread. Interrupting or closing the
// context from there must be refused and must not disturb the running script.
TEST_F(poly_context, InterruptAndCloseRefusedOnTheActiveThread) {
  // The context is still null because the handler's data pointer must be registered before the
  // build. The build then writes the context into this same struct, so it is set by the time print
  // calls the handler.
  ReentrantCall call{thread_, nullptr};
  poly_context_builder builder = nullptr;
  ASSERT_EQ(poly_create_context_builder(thread_, nullptr, 0, &builder), poly_ok);
  // The lambda captures nothing, as it must convert to a plain function pointer; its state arrives
  // through `data`.
  auto handler = [](const char*, size_t, void* data) {
    auto* target = static_cast<ReentrantCall*>(data);
    target->interrupt_status = poly_context_interrupt(target->thread, target->context);
    target->close_status = poly_context_close(target->thread, target->context, true);
  };
  ASSERT_EQ(poly_context_builder_output(thread_, builder, handler, nullptr, &call), poly_ok);
  ASSERT_EQ(poly_context_builder_build(thread_, builder, &call.context), poly_ok);
  // The evaluation itself still succeeds, although both calls made during the print were refused.
  ASSERT_EQ(eval(thread_, call.context, "print('x'); 1"), poly_ok);
  EXPECT_EQ(call.interrupt_status, poly_generic_failure);
  EXPECT_EQ(call.close_status, poly_generic_failure);
  // Interrupting an idle context does nothing: the next run is not affected.
  ASSERT_EQ(poly_context_interrupt(thread_, call.context), poly_ok);
  EXPECT_EQ(eval(thread_, call.context, "1 + 1"), poly_ok);
}

}  // namespace
}  // namespace scriptrunner::testing
