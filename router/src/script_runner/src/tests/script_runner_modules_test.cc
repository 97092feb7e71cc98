// Calls of module functions through JavaScriptContext, over modules in a file system in
// memory: the preload, names, parameters and results.

#include <chrono>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "tests/error_text.h"
#include "languages/tests/memory_file_system.h"
#include "objects/polyglot_date.h"
#include "router/harness/logging.h"
#include "script_runner_common_context.h"
#include "script_runner_javascript.h"
#include "script_runner_javascript_context.h"
#include "script_runner_parameter_string.h"
#include "utils/tests/test_objects.h"

namespace script_runner {
namespace {

using namespace std::chrono_literals;
using shcore::Value;
using shcore::test::array_of;
using shcore::test::map_of;

// The functions are built to expose one thing each. own reports keys and prototype together, so a
// key that changed the prototype would show. forever returns at once with a promise that never
// settles, while busy holds the thread in a loop and only then tries getSession, which tells
// whether the script still has its callbacks.
constexpr const char* k_module = R"(
export const o = {
  echo(...args) { return args; },
  same(text, expected) { return text === expected; },
  answer() { return 42; },
  nothing() {},
  fails() { throw new Error("x"); },
  fails_typed() { throw new TypeError("x"); },
  "a'b"() { return "quote"; },
  "a-b"() { return "dash"; },
  own(map) { return [Object.keys(map), Object.getPrototypeOf(map) === Object.prototype]; },
  numbers(nan, exact, big) {
    return [Number.isNaN(nan), typeof exact, exact === 2 ** 53, typeof big,
            big === 1152921504606846977n];
  },
  forever() { return new Promise(() => {}); },
  busy(ms) {
    const end = Date.now() + ms;
    while (Date.now() < end) {}
    try { getSession(); return "had callbacks"; } catch (e) { return e.message; }
  },
};
export default { f() { return "default"; } };
)";

// Each test gets its own file system, common context and script context. The module has to be in
// the file system before a call names it, and the script context is built on a common context that
// has already started.
class js_execute_modules : public ::testing::Test {
 protected:
  void SetUp() override {
    m_files->add_file("/m/a.mjs", k_module);
    m_common = std::make_unique<CommonContext>(m_files, std::vector<std::string>{}, nullptr,
                                               shcore::polyglot::IsolateArgs{});
    ASSERT_TRUE(m_common->start());
    m_context = std::make_unique<JavaScriptContext>(0, m_common.get(), "", 300ms);
    ASSERT_TRUE(m_context->started());
  }

  // The script context was given a raw pointer to the common context, so it is destroyed first.
  void TearDown() override {
    m_context.reset();
    m_common.reset();
  }

  // Runs one function of the fixture module: object picks the export and function the member
  // inside it. The long default timeout keeps ordinary calls from timing out; the timeout tests
  // pass 100 ms instead.
  std::string call(const std::string& function, const std::vector<Value>& parameters = {},
                   const std::string& object = "o", ResultType type = ResultType::Json,
                   int timeout_ms = 30'000) {
    return m_context->execute("/m/a.mjs", object, function, parameters, timeout_ms, type,
                              m_callbacks);
  }

  std::shared_ptr<shcore::polyglot::test::Memory_file_system> m_files =
      std::make_shared<shcore::polyglot::test::Memory_file_system>();
  std::unique_ptr<CommonContext> m_common;
  std::unique_ptr<JavaScriptContext> m_context;
  GlobalCallbacks m_callbacks;
};

using test::error_text;

TEST_F(js_execute_modules, results) {
  EXPECT_EQ(call("answer"), R"({"status":"ok","result":42})");
  EXPECT_EQ(call("answer", {}, "o", ResultType::Text), "42");
  EXPECT_EQ(call("nothing"), R"({"status":"ok"})");
  // A plain Error comes back as its message under "result", whereas the TypeError below gets
  // separate message and type fields. That second text is matched in pieces, so the test does not
  // depend on what else it holds.
  EXPECT_EQ(error_text<std::runtime_error>([&] { call("fails"); }),
            R"({"status":"error","result":"x"})");
  const std::string typed = error_text<std::runtime_error>([&] { call("fails_typed"); });
  EXPECT_NE(typed.find(R"("status":"error")"), std::string::npos) << typed;
  EXPECT_NE(typed.find(R"("message":"x")"), std::string::npos) << typed;
  EXPECT_NE(typed.find(R"("type":"TypeError")"), std::string::npos) << typed;
  // Repeats the first call to show that the context stays usable after a script has thrown.
  EXPECT_EQ(call("answer"), R"({"status":"ok","result":42})");
}

TEST_F(js_execute_modules, names_reach_the_right_export_and_run_nothing) {
  EXPECT_EQ(call("a'b"), R"({"status":"ok","result":"quote"})");
  EXPECT_EQ(call("a-b"), R"({"status":"ok","result":"dash"})");
  EXPECT_EQ(call("f", {}, "default"), R"({"status":"ok","result":"default"})");
  // Pasted between m[" and "] this name would close the index, run the assignment and open a new
  // index. It has to be looked up as one odd export name instead, which does not exist, so the
  // call throws. The typeof check runs in the same context and would see the assignment.
  const std::string hostile = "o\"]; globalThis.hacked = 1; m[\"o";
  EXPECT_THROW(call("answer", {}, hostile), std::runtime_error);
  EXPECT_EQ(m_context->language().execute("typeof globalThis.hacked", 30'000, ResultType::Text,
                                          m_callbacks),
            "undefined");
}

TEST_F(js_execute_modules, strings_reach_the_function_unchanged) {
  // A string passed directly is rendered as a template literal and one inside an array or map as a
  // double-quoted literal. The escaping rules differ, so each text is sent both ways.
  for (const std::string text :
       {"it's", "a\rb", "a\r\nb", "`${1+1}` \\ \\\\", "a\xE2\x80\xA8z", "line\nfeed"}) {
    EXPECT_EQ(call("same", {Value(text), Value(text)}), R"({"status":"ok","result":true})")
        << text;
    EXPECT_EQ(call("echo", {array_of({Value(text)}), map_of({{"k", Value(text)}})}),
              "{\"status\":\"ok\",\"result\":" +
                  Value(array_of({array_of({Value(text)}), map_of({{"k", Value(text)}})})).json() +
                  "}")
        << text;
  }
  EXPECT_EQ(call("echo", {Value(1), Value("it's"), Value(nullptr), Value()}),
            R"({"status":"ok","result":[1,"it's",null]})")
      << "undefined is left out of a JSON array";
}

TEST_F(js_execute_modules, keys_and_numbers_arrive_as_they_are) {
  // Written as a plain key in an object literal, __proto__ addresses the prototype, and the number
  // 1 would be ignored: own would then return [[],true]. The expected result needs a real own key.
  EXPECT_EQ(call("own", {map_of({{"__proto__", Value(1)}})}),
            R"({"status":"ok","result":[["__proto__"],true]})");
  // 2^53 still fits a double exactly and arrives as a number. 2^60 + 1 would round to 2^60 as a
  // double, so it has to arrive as a bigint for the comparison to hold.
  EXPECT_EQ(call("numbers", {Value(std::nan("")), Value(std::uint64_t{1} << 53),
                             Value((std::uint64_t{1} << 60) + 1)}),
            R"({"status":"ok","result":[true,"number",true,"bigint",true]})");
  // Refused parameters surface as std::invalid_argument, which sets them apart from failures
  // inside the script, reported as std::runtime_error.
  for (const Value& refused :
       {Value("ab", true), Value(std::make_shared<shcore::polyglot::Date>(2024, 1, 1)),
        shcore::test::script_object()}) {
    EXPECT_EQ(error_text<std::invalid_argument>([&] { call("echo", {refused}); }),
              k_refused_parameter);
  }
}

TEST_F(js_execute_modules, a_timed_out_call_never_hands_its_result_to_the_next) {
  int notified = 0;
  m_callbacks.timeout_notification = [&] { ++notified; };
  // The script itself has ended here and only its promise is pending, so the timeout is hit while
  // waiting for a result.
  EXPECT_THROW(call("forever", {}, "o", ResultType::Json, 100), TimeoutError);
  EXPECT_EQ(notified, 1);
  // Here the script is still looping: the call gives up after 100 ms, but the loop lasts 600 ms.
  // Its late return value must not become the answer to the next call.
  EXPECT_THROW(call("busy", {Value(600)}, "o", ResultType::Json, 100), TimeoutError);
  EXPECT_FALSE(m_context->wait_for_idle()) << "its script still runs";
  // A second call on the same handle meanwhile: the first script is left without callbacks.
  EXPECT_EQ(call("answer"), R"({"status":"ok","result":42})");
}

TEST(js_runloop_preload, imports_the_modules_once_per_context) {
  // The capture is set up before the service starts, so that console output from the preload is
  // recorded too.
  quarn_harness::LogCapture log;
  auto files = std::make_shared<shcore::polyglot::test::Memory_file_system>();
  files->add_file("/m/loud.mjs", "console.log('module top level ran'); export const v = 1;");
  // Placed unescaped in import('...'), this path would end the string and the call early.
  files->add_file("/m/')", "console.log('quoted name ran'); export const q = 1;");
  CommonContext common(files, {"/m/loud.mjs", "/m/missing.mjs", "/m/')"}, nullptr, {});
  ASSERT_TRUE(common.start()) << "a missing module does not fail the service";
  std::vector<std::unique_ptr<JavaScriptContext>> contexts;
  for (std::uint64_t id = 0; id < 2; ++id) {
    contexts.push_back(std::make_unique<JavaScriptContext>(id, &common, "", 300ms));
    EXPECT_EQ(contexts.back()->language().execute("import('/m/loud.mjs').then(m => m.v)", 30'000,
                                                  ResultType::Text, {}),
              "1");
  }
  // The contexts hold the address of common, so they go before it; the log is read once they are
  // gone.
  contexts.clear();
  int top_level_runs = 0;
  int quoted_runs = 0;
  for (const auto& record : log.records()) {
    top_level_runs += record.message.find("module top level ran") != std::string::npos;
    quoted_runs += record.message.find("quoted name ran") != std::string::npos;
  }
  // One run comes from starting the service and one from each of the two contexts: 1 + 2 = 3. No
  // script here imports the quoted module, so its single run is the preload's.
  EXPECT_EQ(top_level_runs, 3);
  EXPECT_EQ(quoted_runs, 1) << "a file name holding \"')\" is a plain name";
}

TEST(js_runloop_preload, a_module_namespace_is_no_result) {
  auto files = std::make_shared<shcore::polyglot::test::Memory_file_system>();
  files->add_file("/m/n.mjs", "export const v = 1;");
  CommonContext common(files, {}, nullptr, {});
  ASSERT_TRUE(common.start());
  JavaScriptContext context(0, &common, "", 300ms);
  // The script passes the namespace object m itself to synch_return, not a value taken from it
  // such as m.v, and that has to raise an error.
  EXPECT_THROW(context.language().execute("import('/m/n.mjs').then(m => synch_return(m))", 30'000,
                                          ResultType::Json, {}),
               std::runtime_error);
}

}  // namespace
}  // namespace script_runner
