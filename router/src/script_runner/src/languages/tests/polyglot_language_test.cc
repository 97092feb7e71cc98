// The language object and the JavaScript layer over a real isolate: evaluation, globals,
// temporary globals, conversions, script objects, termination and the end of a language.

#include "languages/polyglot_language.h"

#include <atomic>
#include <cmath>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "languages/polyglot_javascript.h"
#include "languages/tests/recording_common_context.h"
#include "languages/tests/test_language.h"
#include "native_wrappers/polyglot_collectable.h"
#include "native_wrappers/polyglot_object.h"
#include "router/harness/logging.h"
#include "utils/polyglot_error.h"
#include "utils/polyglot_scope.h"
#include "utils/polyglot_utils.h"
#include "utils/script_runner_exception.h"

namespace shcore::polyglot {
namespace {

using test::Recording_common_context;
using test::Test_language;

// The isolate and one language, both on the test thread (as the base language lives on the
// isolate owner's thread).
class binding_language : public ::testing::Test {
 protected:
  // Every test starts with an initialized common context and one running language. The context has
  // to come first, because start_language passes its address to the language.
  void SetUp() override {
    common_.initialize({.maximum_heap_size = 256});
    language_ = start_language();
  }

  // Languages go before the common context whose isolate they run in. A test may already have
  // finalized some of them; those report a null thread and are skipped, so none is finalized
  // twice.
  void TearDown() override {
    for (auto& language : languages_) {
      if (language->thread() != nullptr) language->finalize();
    }
    languages_.clear();
    common_.finalize();
  }

  // Also registers the language in languages_, so TearDown finalizes it even when the test returns
  // early.
  std::shared_ptr<Test_language> start_language(const std::string& debug_port = "") {
    auto language = std::make_shared<Test_language>(&common_, debug_port);
    language->initialize();
    languages_.push_back(language);
    return language;
  }

  // A script value of the language (in its scope).
  poly_value value_of(const std::string& code) {
    // eval hands back the engine's own handle, without the conversion to shcore::Value that
    // execute does. The expectation does not stop the test, so after a failed eval the caller gets
    // null unless eval wrote something.
    poly_value value = nullptr;
    EXPECT_EQ(language_->eval("v.js", code, &value), poly_ok) << code;
    return value;
  }

  // Evaluates the condition inside the engine, so strict equality, object identity and typeof are
  // checked on the script's side, where a converted value could no longer show them.
  bool script_true(const std::string& code) {
    return to_boolean(language_->thread(), value_of(code));
  }

  // Declared before the languages and so destroyed after them: each language was built with a
  // pointer to this object.
  Recording_common_context common_;
  std::shared_ptr<Test_language> language_;
  std::vector<std::shared_ptr<Test_language>> languages_;
};

TEST_F(binding_language, ExecuteConvertsTheResult) {
  const shcore::Value two = language_->execute("1+1");
  EXPECT_EQ(two.get_type(), Value_type::Integer);
  EXPECT_EQ(two.as_int(), 2);
  EXPECT_EQ(language_->execute("'a' + 'b'").get_string(), "ab");
  EXPECT_EQ(language_->execute("0.5").as_double(), 0.5);
  EXPECT_EQ(language_->execute("undefined").get_type(), Value_type::Undefined);
  EXPECT_EQ(language_->execute("null").get_type(), Value_type::Null);
  EXPECT_EQ(language_->get_language_id(), std::string("js"));
}

// The path of the innermost script while a native function runs.
poly_value record_script(poly_thread thread, poly_callback_info info) {
  void* data = nullptr;
  parse_callback_args(thread, info, nullptr, &data);
  // A global function registered without data of its own receives the language as its data. The
  // pointer arrives as void, so the cast must name Polyglot_language, the type it was passed as.
  auto* language = static_cast<Polyglot_language*>(data);
  // The path is copied into a global while the script is still running, because the script stack
  // is restored before execute returns.
  language->set_global("seen", shcore::Value(language->current_script().paths().back()));
  return nullptr;
}

TEST_F(binding_language, EmptySourceNameIsShellAndTheScriptStackIsRestored) {
  const auto before = language_->current_script().paths();
  // The stack is not empty before the first script: it holds this one base entry, and each execute
  // must come back to exactly it.
  ASSERT_EQ(before, std::deque<std::string>{"quarnrouter"});
  language_->set_global_function("record", record_script);
  language_->execute("record()");
  EXPECT_EQ(language_->execute("seen").get_string(), "(shell)");
  EXPECT_EQ(language_->current_script().paths(), before);

  try {
    // The throw stands on the second line of the source, so the reported line is 2, counted from
    // 1. The stack must also unwind when a script leaves by an exception.
    language_->execute("record();\nthrow new Error('x')");
    FAIL() << "the script threw";
  } catch (const Polyglot_error& error) {
    EXPECT_EQ(error.source(), "(shell)");
    EXPECT_EQ(error.line(), 2u);
  }
  EXPECT_EQ(language_->current_script().paths(), before);

  language_->execute("record()", "lib/a.js");
  EXPECT_EQ(language_->execute("seen").get_string(), "lib/a.js");
  {
    // The returned scope keeps the path entered until the end of the block. The folder is the path
    // without its last component: /srv/m/main.js gives /srv/m.
    const auto scope = language_->enter_script("/srv/m/main.js");
    EXPECT_EQ(language_->current_script_folder(), "/srv/m");
  }
  EXPECT_EQ(language_->current_script().paths(), before);
}

TEST_F(binding_language, GlobalsOfEveryScalarKind) {
  language_->set_global("b", shcore::Value(true));
  // The two bytes c3 a9 are the UTF-8 form of one character, U+00E9, so five native bytes must
  // become a script string of four characters.
  language_->set_global("s", shcore::Value("t\xc3\xa9xt"));
  language_->set_global("i", shcore::Value(-7));
  language_->set_global("d", shcore::Value(2.5));
  language_->set_global("n", shcore::Value(nullptr));
  // A default Value is undefined, yet the property must exist; the 'in' test below tells that
  // apart from a global that was never set.
  language_->set_global("u", shcore::Value());
  EXPECT_TRUE(script_true("b === true && s === 't\\u00e9xt' && i === -7 && d === 2.5"));
  EXPECT_TRUE(script_true("n === null && u === undefined && 'u' in globalThis"));
  // This overload takes an engine handle and stores it as it is, so the script sees the same
  // object.
  language_->set_global("raw", value_of("({k: 3})"));
  EXPECT_EQ(language_->execute("raw.k").as_int(), 3);
  const Store kept = language_->get_global("raw");
  EXPECT_EQ(to_int(language_->thread(), get_member(language_->thread(), kept.get(), "k")), 3);
}

struct Call_record {
  void* data = nullptr;
  std::vector<shcore::Value> args{};
};

// Where recording_function writes. It cannot find the record through its data argument, since that
// argument is what the test examines and may be the language. It must be set before a script calls
// the function, and it points at a local of the test.
Call_record* last_call = nullptr;

// Returns its first argument unchanged, so the script's result shows that the arguments arrived in
// order.
poly_value recording_function(poly_thread thread, poly_callback_info info) {
  std::vector<poly_value> args;
  void* data = nullptr;
  parse_callback_args(thread, info, &args, &data);
  last_call->data = data;
  // The data is the language itself or a Call_record; the record's tests convert through
  // the language held in the test.
  return args.empty() ? nullptr : args.front();
}

TEST_F(binding_language, GlobalFunctionsGetTheirArgumentsAndData) {
  Call_record record;
  last_call = &record;
  language_->set_global_function("withData", recording_function, &record);
  language_->set_global_function("withLanguage", recording_function);
  EXPECT_EQ(language_->execute("withData('first', 2)").get_string(), "first");
  EXPECT_EQ(record.data, &record);
  language_->execute("withLanguage()");
  // Both sides are compared as plain addresses, so the expected one must be that of the
  // Polyglot_language base, which need not equal the address of the derived object.
  EXPECT_EQ(record.data, static_cast<Polyglot_language*>(language_.get()));

  // wrap_callback makes a callable value but gives it no global name, unlike set_global_function.
  const poly_value wrapped = language_->wrap_callback(recording_function, &record);
  EXPECT_TRUE(is_executable(language_->thread(), wrapped));
  EXPECT_FALSE(script_true("'wrapped' in globalThis"));
}

TEST_F(binding_language, ConsoleReachesTheOutputHandlers) {
  language_->execute("console.log('hello', 42)");
  // The arguments are joined by one space and the line is ended by a newline. Output and errors go
  // to separate buffers, so neither check sees the other's text.
  EXPECT_EQ(language_->output(), "hello 42\n");
  language_->execute("console.error('bad')");
  EXPECT_EQ(language_->errors(), "bad\n");
}

TEST_F(binding_language, UndefinedNullAndKeywords) {
  EXPECT_TRUE(language_->is_undefined(language_->undefined()));
  // Null and 0 are the near misses: both are falsy in a script, but neither is undefined.
  EXPECT_FALSE(language_->is_undefined(poly_null(language_->thread(), language_->context())));
  EXPECT_FALSE(language_->is_undefined(value_of("0")));
  language_->set_global("kept_undefined", language_->undefined());
  EXPECT_TRUE(script_true("kept_undefined === undefined && 'kept_undefined' in globalThis"));

  const auto& words = language_->keywords();
  // Comparing addresses shows that one list serves repeated calls and also a second language; it
  // is not rebuilt for each.
  EXPECT_EQ(&words, &language_->keywords());
  EXPECT_EQ(&words, &start_language()->keywords());
  ASSERT_EQ(words.size(), 33u);
  EXPECT_EQ(words.front(), "break");
  EXPECT_EQ(words.back(), "yield");
}

TEST_F(binding_language, TemporaryGlobalsHaveTheirOwnNamesAndGo) {
  std::string first_name;
  std::string second_name;
  {
    const Scoped_global first(language_.get(), value_of("1"));
    const Scoped_global second(language_.get(), value_of("2"));
    first_name = first.name();
    second_name = second.name();
    EXPECT_NE(first_name, second_name);
    for (const std::string& name : {first_name, second_name}) {
      // Sixteen characters: three underscores, ten hexadecimal digits, three underscores. The
      // search starts at index 3, and the first character that is no hex digit must be the
      // underscore at index 13.
      ASSERT_EQ(name.size(), 16u);
      EXPECT_EQ(name.substr(0, 3), "___");
      EXPECT_EQ(name.substr(13), "___");
      EXPECT_EQ(name.find_first_not_of("abcdefABCDEF0123456789", 3), 13u);
    }
    // Each placeholder is replaced by the name of this object's own global. With 2 stored in
    // second, 2 + 2 gives 4; had it read the value of first, the sum would be 2.
    EXPECT_EQ(to_int(language_->thread(), second.execute("<<global>> + <<global>>")), 4);
    // The value is the number 1, whose missing member is undefined, so reading call from it
    // throws. The temporary global must still be removed afterwards.
    EXPECT_THROW(first.execute("<<global>>.missing.call()"), Polyglot_error);
  }
  EXPECT_FALSE(script_true("'" + first_name + "' in globalThis"));
  EXPECT_FALSE(script_true("'" + second_name + "' in globalThis"));
}

TEST_F(binding_language, ExceptionMessagesArriveVerbatim) {
  // Texts that would change if the message were pasted into script source: ${1+1} would become 2
  // in a template literal, backticks would end it, and <<global>> is the placeholder that
  // Scoped_global replaces.
  const std::vector<std::string> messages = {"${1+1}",     "`backticks` and \\`",     "two\nlines",
                                             "<<global>>", "'\"${globalThis.x=1}\"'", ""};
  for (const std::string& message : messages) {
    SCOPED_TRACE(message);
    const poly_value error = language_->create_exception_object(message, value_of("({code: 7})"));
    language_->set_global("made", error);
    EXPECT_EQ(language_->execute("made.message").get_string(), message);
    // The second argument of create_exception_object becomes the cause of the Error, as a live
    // object whose members can be read.
    EXPECT_TRUE(script_true("made instanceof Error && made.cause.code === 7"));
  }
  // One message contains an assignment to globalThis.x. The absence of x shows that it was kept as
  // text and not run.
  EXPECT_FALSE(script_true("'x' in globalThis"));

  try {
    language_->load_plugin("any.so");
    FAIL() << "a plugin was loaded";
  } catch (const std::runtime_error& error) {
    EXPECT_STREQ(error.what(), "Plugin support is not available.");
  }
}

// Raises into the script what its name says: a made error object, or a typed exception.
poly_value raise_error_object(poly_thread thread, poly_callback_info info) {
  void* data = nullptr;
  parse_callback_args(thread, info, nullptr, &data);
  const auto* language = static_cast<Polyglot_language*>(data);
  // The message and the cause travel separately: the script reads 'made here' from e.message and
  // 'why' from e.cause.
  language->throw_exception_object(
      language->create_exception_object("made here", language->poly_string("why")));
  return nullptr;
}

poly_value raise_typed(poly_thread thread, poly_callback_info info) {
  void* data = nullptr;
  parse_callback_args(thread, info, nullptr, &data);
  static_cast<Polyglot_language*>(data)->throw_script_runner_exception(
      Script_runner_exception("InvalidMemberException", "no such member"));
  return nullptr;
}

TEST_F(binding_language, NativeCallbacksRaiseScriptExceptions) {
  language_->set_global_function("raiseObject", raise_error_object);
  language_->set_global_function("raiseTyped", raise_typed);
  // A script can catch an error raised by a native callback like one of its own; the block's last
  // expression becomes the result of execute.
  EXPECT_EQ(language_->execute("try { raiseObject(); } catch (e) { e.message + '/' + e.cause; }")
                .get_string(),
            "made here/why");
  EXPECT_EQ(language_->execute("try { raiseTyped(); } catch (e) { e.message; }").get_string(),
            "no such member");
  // Left uncaught, the same error passes through the script and leaves execute as a Polyglot_error
  // with the message intact.
  try {
    language_->execute("raiseObject()");
    FAIL() << "nothing was raised";
  } catch (const Polyglot_error& error) {
    EXPECT_STREQ(error.what(), "made here");
  }
}

TEST_F(binding_language, BinaryBecomesAnArrayBufferAndComesBack) {
  // The explicit length keeps the leading zero byte, at which a plain C string would end. The
  // literal is split because a hex escape takes every hex digit that follows, so the final a would
  // otherwise be read as part of \xff.
  const std::string bytes(
      "\x00\x01\xfe\xff"
      "a",
      5);
  // The second argument marks the value as binary; the same bytes without it would be a string.
  language_->set_global("bin", shcore::Value(bytes, true));
  EXPECT_TRUE(script_true("bin instanceof ArrayBuffer && bin.byteLength === 5"));
  EXPECT_EQ(language_->execute("Array.from(new Uint8Array(bin)).join(',')").get_string(),
            "0,1,254,255,97");
  const shcore::Value back = language_->execute("bin");
  EXPECT_EQ(back.get_type(), Value_type::Binary);
  EXPECT_EQ(back.get_string(), bytes);
}

TEST_F(binding_language, IntegersFollowTheBigIntRule) {
  // 2^40 is below 2^53, so a double holds it exactly and the script gets an ordinary number,
  // although the native value is unsigned.
  language_->set_global("small", shcore::Value(uint64_t{1} << 40));
  EXPECT_TRUE(script_true("small === 1099511627776"));
  shcore::Value back = language_->execute("small");
  EXPECT_EQ(back.get_type(), Value_type::Integer);
  EXPECT_EQ(back.as_int(), int64_t{1} << 40);

  // 2^60 + 1 lies beyond the 53 bits of a double and would be rounded to 2^60 as a number, so it
  // must arrive as a BigInt to keep its last digit.
  language_->set_global("signed", shcore::Value((int64_t{1} << 60) + 1));
  language_->set_global("top", shcore::Value(UINT64_MAX));
  language_->set_global("high", shcore::Value(uint64_t{1} << 63));
  EXPECT_TRUE(script_true("typeof signed === 'bigint' && signed === 1152921504606846977n"));
  EXPECT_TRUE(script_true("typeof top === 'bigint' && top === 18446744073709551615n"));
  EXPECT_TRUE(script_true("high === 9223372036854775808n"));
  // On the way back the value decides the type: a BigInt that fits int64_t becomes Integer, and a
  // larger one that fits uint64_t becomes UInteger, as 2^64 - 1 does below.
  back = language_->execute("signed");
  EXPECT_EQ(back.get_type(), Value_type::Integer);
  EXPECT_EQ(back.as_int(), (int64_t{1} << 60) + 1);
  back = language_->execute("top");
  EXPECT_EQ(back.get_type(), Value_type::UInteger);
  EXPECT_EQ(back.as_uint(), UINT64_MAX);
  EXPECT_EQ(language_->execute("high").as_uint(), uint64_t{1} << 63);
  EXPECT_EQ(language_->execute("-(2n**63n)").as_int(), INT64_MIN);
  // Without the n suffix this is a double too large for either 64-bit integer type, so it stays a
  // Float and is not refused.
  EXPECT_EQ(language_->execute("2**64").get_type(), Value_type::Float);

  // One step past each end of the range: 2^64 is UINT64_MAX + 1, and -(2^63) - 1 is INT64_MIN - 1.
  for (const char* too_wide : {"2n**64n", "-(2n**63n) - 1n"}) {
    SCOPED_TRACE(too_wide);
    try {
      language_->execute(too_wide);
      FAIL() << "converted";
    } catch (const std::invalid_argument& error) {
      // rfind with position 0 matches only at the start, so this checks the prefix and leaves the
      // rest of the message open.
      EXPECT_EQ(std::string(error.what()).rfind("Cannot convert value to native value: ", 0), 0u);
    }
  }
  // 4294967296 is 2^32, one more than the largest 32-bit unsigned value.
  try {
    (void)poly_uint(language_->thread(), language_->context(), 4294967296u);
    FAIL() << "converted";
  } catch (const std::runtime_error& error) {
    EXPECT_STREQ(error.what(), "Only 32 bit unsigned integers are supported");
  }
}

TEST_F(binding_language, ScriptObjectsComeBackAsThemselves) {
  const shcore::Value object =
      language_->execute("globalThis.original = {n: 1, f() { return this; }}");
  ASSERT_EQ(object.get_type(), Value_type::ScriptObject);
  EXPECT_EQ(object.as_object()->class_name(), "Object");
  // The strict comparison below succeeds only for the same object, so the round trip must unwrap
  // the original and not build a copy.
  language_->set_global("returned", object);
  EXPECT_TRUE(script_true("returned === original"));
  EXPECT_EQ(object.as_object()->get_member("n").as_int(), 1);
  EXPECT_EQ(object.as_object()->get_members(), (std::vector<std::string>{"n", "f"}));

  for (const auto& [code, class_name] : std::vector<std::pair<const char*, const char*>>{
           {"[1]", "Array"}, {"(() => 1)", "Function"}, {"Promise.resolve(1)", "Promise"}}) {
    EXPECT_EQ(language_->execute(code).as_object()->class_name(), class_name);
  }

  // Calling a member that exists but is no function and calling one that is absent both end in a
  // runtime_error.
  try {
    object.as_object()->call("n", {});
    FAIL() << "a number was called";
  } catch (const std::runtime_error& error) {
    EXPECT_STREQ(error.what(), "Called member n of JS object is not a function");
  }
  EXPECT_THROW(object.as_object()->call("missing", {}), std::runtime_error);
  const shcore::Value adder = language_->execute("({add(a, b) { return a + b; }})");
  EXPECT_EQ(adder.as_object()->call("add", {shcore::Value(2), shcore::Value(3)}).as_int(), 5);

  // The second language shares the isolate but has its own context, and an object of one context
  // may not be converted in another.
  const auto other = start_language();
  try {
    (void)other->convert(object);
    FAIL() << "an object crossed contexts";
  } catch (const std::invalid_argument& error) {
    EXPECT_STREQ(error.what(), "Script object belongs to another context");
  }
}

TEST_F(binding_language, ScriptObjectsOutlivingTheirLanguageAreHarmless) {
  // Installed before the objects are made, so that a complaint logged at any later step, including
  // the release on the other thread, is captured.
  quarn_harness::LogCapture capture;
  auto other = start_language();
  const shcore::Value object = other->execute("({kept: true})");
  // Dropped on another OS thread while its language lives, it makes no engine call there.
  shcore::Value elsewhere = other->execute("({kept: 'too'})");
  // The value is moved into the lambda, so its release happens on the new thread. The join makes
  // sure this is over before the language is finalized.
  std::thread([value = std::move(elsewhere)]() mutable { value = shcore::Value(); }).join();
  other->finalize();
  // Drops both of the test's references to the language; pop_back hits the right entry because
  // start_language appended it last.
  other.reset();
  languages_.pop_back();
  EXPECT_THROW((void)object.as_object()->get_member("kept"), std::logic_error);
  EXPECT_TRUE(capture.records().empty());
}

// A finalized language that is still held: its context and thread are gone, so its script
// objects and conversions refuse instead of reaching the engine.
TEST_F(binding_language, ScriptObjectsOfAFinalizedLanguageRefuse) {
  const auto other = start_language();
  const shcore::Value object = other->execute("({kept: true})");
  other->finalize();
  const auto script_object = object.as_object();
  // Empty containers are enough: building their script counterparts already needs the engine, so
  // even these must be refused.
  const auto array = std::make_shared<shcore::Value::Array_type>();
  const auto map = std::make_shared<shcore::Value::Map_type>();
  const std::vector<std::function<void()>> uses = {
      [&] { (void)script_object->get_members(); },
      [&] { (void)script_object->get_member("kept"); },
      [&] { (void)script_object->has_member("kept"); },
      [&] { script_object->set_member("list", shcore::Value(array)); },
      [&] { script_object->set_member("map", shcore::Value(map)); },
      [&] { (void)script_object->call("toString", {}); },
  };
  for (std::size_t i = 0; i < uses.size(); ++i) {
    SCOPED_TRACE(i);
    try {
      uses[i]();
      // ADD_FAILURE lets the loop go on to the remaining uses, where FAIL would leave the test at
      // the first.
      ADD_FAILURE() << "no error";
    } catch (const std::logic_error& error) {
      EXPECT_STREQ(error.what(), "Unable to use a script object, its context is gone!");
    }
  }
  for (const shcore::Value& value : {shcore::Value(array), shcore::Value(map)}) {
    EXPECT_THROW((void)other->convert(value), std::logic_error);
  }
}

TEST_F(binding_language, ExceptionValuesAndTypeNames) {
  // The error object is the script's result, not thrown, so execute returns it as an ordinary
  // script object that knows it is an exception.
  const shcore::Value error = language_->execute("new TypeError('bad')");
  ASSERT_EQ(error.get_type(), Value_type::ScriptObject);
  EXPECT_TRUE(error.as_object()->is_exception());
  try {
    error.as_object()->throw_exception();
  } catch (const Polyglot_error& thrown) {
    EXPECT_EQ(thrown.type(), "TypeError");
    EXPECT_STREQ(thrown.what(), "bad");
  }
  EXPECT_FALSE(language_->execute("({})").as_object()->is_exception());

  struct Type_case {
    const char* code;
    const char* name;
  };
  // Numbers are named by value: 3 is an Integer and 3.5 a Number, although a script has one number
  // type for both. A symbol gets no name.
  for (const Type_case& c : std::vector<Type_case>{{"undefined", "Undefined"},
                                                   {"null", "Null"},
                                                   {"'s'", "String"},
                                                   {"3", "Integer"},
                                                   {"3.5", "Number"},
                                                   {"false", "Bool"},
                                                   {"[]", "Array"},
                                                   {"Symbol('s')", ""}}) {
    SCOPED_TRACE(c.code);
    const poly_value info = language_->type_info(value_of(c.code));
    EXPECT_EQ(info == nullptr ? std::string() : language_->to_string(info), c.name);
  }
  EXPECT_THROW(language_->execute("Symbol('s')"), std::invalid_argument);
}

// Opens `latch` when called: the script is running.
struct Running {
  std::mutex mutex;
  std::condition_variable changed;
  bool started = false;
};

poly_value announce_running(poly_thread thread, poly_callback_info info) {
  void* data = nullptr;
  parse_callback_args(thread, info, nullptr, &data);
  auto* running = static_cast<Running*>(data);
  {
    std::lock_guard lock(running->mutex);
    running->started = true;
  }
  running->changed.notify_all();
  return nullptr;
}

TEST_F(binding_language, TerminateFromAnotherThreadInterruptsTheScript) {
  Running running;
  language_->set_global_function("started", announce_running, &running);
  // Waits until the script has called started(), so terminate meets a running script and not an
  // idle language.
  std::thread stopper([&] {
    std::unique_lock lock(running.mutex);
    running.changed.wait(lock, [&] { return running.started; });
    lock.unlock();
    language_->terminate();
  });
  try {
    language_->execute("started(); for (;;) {}");
    // FAIL would return from the test before the join, and destroying a std::thread that is still
    // joinable ends the process.
    ADD_FAILURE() << "the loop ended by itself";
  } catch (const Polyglot_error& error) {
    EXPECT_TRUE(error.is_interrupted());
  }
  stopper.join();
  // The flag outlives the interrupted script; it is the next execute that clears it and then runs
  // normally.
  EXPECT_TRUE(language_->is_terminating());
  EXPECT_EQ(language_->execute("1").as_int(), 1);
  EXPECT_FALSE(language_->is_terminating());
}

TEST_F(binding_language, TerminateWhileNothingRunsLeavesTheNextExecuteAlone) {
  std::thread([&] { language_->terminate(); }).join();
  EXPECT_TRUE(language_->is_terminating());
  // The loop gives an interruption left over from the idle terminate something to hit; the script
  // must still reach its final 5.
  EXPECT_EQ(language_->execute("for (let i = 0; i < 100000; ++i) {} 5").as_int(), 5);
  EXPECT_FALSE(language_->is_terminating());
}

TEST_F(binding_language, TerminateInALoopWhileRunningAndFinalizing) {
  const auto target = start_language();
  std::atomic<bool> stop{false};
  std::thread stopper([&] {
    while (!stop.load()) target->terminate();
  });
  // A round may finish or be interrupted, depending on timing, and both are accepted. An error of
  // any other kind is a failure.
  for (int i = 0; i < 20; ++i) {
    try {
      target->execute("(() => { let s = 0; for (let i = 0; i < 20000; ++i) s += i; return s; })()");
    } catch (const Polyglot_error& error) {
      EXPECT_TRUE(error.is_interrupted()) << error.format(false);
    }
  }
  // Finalizing happens while the other thread still calls terminate, which is why stop is set only
  // afterwards. Target itself stays alive until after the join.
  target->finalize();
  stop.store(true);
  stopper.join();
  EXPECT_EQ(target->context(), nullptr);
  // With the context already gone, terminate must return without an error.
  EXPECT_NO_THROW(target->terminate());
}

TEST_F(binding_language, FinalizeAfterAScriptThrewLeavesOnlyItsOwnAttachment) {
  const auto target = start_language();
  EXPECT_THROW(target->execute("throw new Error('failed')"), Polyglot_error);
  target->finalize();
  EXPECT_EQ(target->thread(), nullptr);
  EXPECT_EQ(target->context(), nullptr);
  // The isolate owner's attachment on this thread is still there.
  EXPECT_EQ(poly_get_current_thread(common_.isolate()), common_.thread());
  EXPECT_EQ(language_->execute("3").as_int(), 3);
}

TEST_F(binding_language, FailedCloseStillReleasesEverything) {
  quarn_harness::LogCapture capture;
  const auto target = start_language();
  // Two kinds of handle whose release is checked after the failed close: a stored reference here,
  // and a value living in the language's scope next.
  const poly_reference kept = target->store(value_of("1"));
  poly_value scoped = nullptr;
  ASSERT_EQ(target->eval("s.js", "'in the language scope'", &scoped), poly_ok);
  // The context's reference goes behind the language's back: the close cannot find it.
  ASSERT_EQ(poly_delete_reference(target->thread(), target->context()), poly_ok);
  // The error is reported to the caller, but only after cleanup: context and thread must be null
  // even so.
  EXPECT_THROW(target->finalize(), Polyglot_error);
  EXPECT_EQ(target->context(), nullptr);
  EXPECT_EQ(target->thread(), nullptr);
  int64_t ignored = 0;
  // The language's own thread is gone, so the stale handles are tried through the common context's
  // thread. Any status but poly_ok shows that they were released.
  EXPECT_NE(poly_value_as_int64(common_.thread(), kept, &ignored), poly_ok);
  size_t length = 0;
  EXPECT_NE(poly_value_as_string_utf8(common_.thread(), scoped, nullptr, 0, &length), poly_ok);
  bool reported = false;
  for (const auto& record : capture.records()) {
    reported |= record.message.starts_with("polyglot error deleting stored reference: ");
  }
  EXPECT_TRUE(reported);
}

TEST_F(binding_language, CopyOfTheGlobalsFailsAndClosesTheCopy) {
  language_->set_global("answer", shcore::Value(42));
  // Collects garbage first, so the starting figure is not inflated by leftovers that would hide
  // memory held by the copy.
  ASSERT_EQ(poly_system_gc(common_.thread()), poly_ok);
  const double before = common_.get_heap_usage_percent();
  try {
    (void)language_->copy_global_context();
    FAIL() << "a value crossed contexts";
  } catch (const Polyglot_error& error) {
    // Only the beginning of the message is fixed, so this is a prefix check; the full text is
    // printed on a mismatch.
    EXPECT_EQ(std::string(error.what()).rfind("The value belongs to another context.", 0), 0u)
        << error.what();
  }
  // The copy's heap went with it.
  EXPECT_LE(common_.get_heap_usage_percent(), before);
}

TEST_F(binding_language, DebugPortWithoutFileSystem) {
  const auto debugged = start_language("9229");
  EXPECT_EQ(debugged->debug_port(), "9229");
  // The port text is kept, but get_debug_port reports false here, and the language still runs
  // scripts.
  EXPECT_FALSE(debugged->get_debug_port());
  EXPECT_EQ(debugged->execute("[1, 2].length").as_int(), 2);
  debugged->finalize();
  EXPECT_EQ(debugged->context(), nullptr);
}

TEST_F(binding_language, FinalizingTheCommonContextCleansReleasedHolders) {
  // This context is never initialized, so its finalize has to clean the registry without an
  // isolate having been started. The language beside it is not in languages_, and TearDown leaves
  // it alone.
  Recording_common_context never_started;
  const auto language = std::make_shared<Test_language>(&never_started);
  auto data = std::make_shared<int>(5);
  auto* holder = new Collectable<int, Collectable_type::Object>(data, language);
  EXPECT_EQ(holder->registry(), &never_started.registry());
  EXPECT_EQ(holder->language(), language);
  never_started.registry().add(holder);
  never_started.registry().remove(holder);
  // Two owners: the local variable and the holder. Removing the holder from the registry has not
  // destroyed it yet; finalize does, and the count falls to 1.
  EXPECT_EQ(data.use_count(), 2);
  never_started.finalize();
  EXPECT_EQ(data.use_count(), 1);
}

}  // namespace
}  // namespace shcore::polyglot
