/*
 * Runs statements through JavaScript::execute() on a real engine and checks the text or the
 * exception the caller gets. A call returns its value, plain or in a JSON object with a status. It
 * throws std::runtime_error for a rejected promise, TimeoutError when its time is up and
 * MemoryError when the heap runs out. After a timeout the script may still be running, yet the
 * next call has to get its own result. After a failed setup or an exhausted heap, calls end with
 * k_context_not_running.
 */
#include "script_runner_javascript.h"

#include <chrono>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "tests/error_text.h"
#include "objects/polyglot_date.h"
#include "router/harness/logging.h"
#include "script_runner_common_context.h"

namespace script_runner {
namespace {

using namespace std::chrono_literals;

using test::error_text;

class js_runloop : public ::testing::Test {
 protected:
  void SetUp() override { start_with(shcore::make_dict()); }

  void TearDown() override {
    // Null on the first call, which start_with() makes from SetUp().
    if (m_language) m_language->stop();
    m_language.reset();
    m_common.reset();
  }

  void start_with(std::shared_ptr<shcore::Value::Map_type> globals) {
    // Lets a test start again with other globals: the running context is stopped and released
    // first, and the language goes before the common context it uses.
    TearDown();
    m_common = std::make_unique<CommonContext>(nullptr, std::vector<std::string>{}, globals,
                                               shcore::polyglot::IsolateArgs{});
    ASSERT_TRUE(m_common->start());
    // The 200 ms are the grace period that wait_for_idle() allows a running script.
    m_language = std::make_shared<JavaScript>(m_common.get(), "", 200ms);
    ASSERT_TRUE(m_language->start(0, nullptr, globals));
  }

  std::string run(const std::string& statement, ResultType type = ResultType::Json,
                  int timeout_ms = 30'000) {
    return m_language->execute(statement, timeout_ms, type, m_callbacks);
  }

  std::unique_ptr<CommonContext> m_common;
  std::shared_ptr<JavaScript> m_language;
  GlobalCallbacks m_callbacks;
};

TEST_F(js_runloop, answers_a_value_at_once_and_a_promise_when_it_settles) {
  EXPECT_EQ(run("42"), R"({"status":"ok","result":42})");
  EXPECT_EQ(run("42", ResultType::Text), "42");
  EXPECT_EQ(run("Promise.resolve(7)"), R"({"status":"ok","result":7})");
  EXPECT_EQ(run("new Promise((resolve) => resolve('later'))"),
            R"({"status":"ok","result":"later"})");
  EXPECT_EQ(run("({a: [1, 'x', null], b: {c: true}})"),
            R"({"status":"ok","result":{"a":[1,"x",null],"b":{"c":true}}})");
  // JSON has no undefined, so the result key is left out instead of being null.
  EXPECT_EQ(run("undefined"), R"({"status":"ok"})");
}

TEST_F(js_runloop, converts_errors_to_their_cause_or_message) {
  EXPECT_EQ(error_text<std::runtime_error>([&] { run("Promise.reject(new Error('x'))"); }),
            R"({"status":"error","result":"x"})");
  // A cause takes the place of the message, and as an object it stays JSON: {"code":7} and not a
  // string.
  EXPECT_EQ(error_text<std::runtime_error>(
                [&] { run("Promise.reject(new Error('x', {cause: {code: 7}}))"); }),
            R"({"status":"error","result":{"code":7}})");
  // Other error types are reported as an object that names the type, so the text is searched for
  // parts and not compared whole.
  const std::string type_error =
      error_text<std::runtime_error>([&] { run("Promise.reject(new TypeError('x'))"); });
  EXPECT_NE(type_error.find(R"("status":"error")"), std::string::npos) << type_error;
  EXPECT_NE(type_error.find(R"("type":"TypeError")"), std::string::npos) << type_error;
  EXPECT_EQ(run("42"), R"({"status":"ok","result":42})") << "each call gets its own result";
}

TEST_F(js_runloop, an_evaluation_that_fails_is_an_ok_result_reporting_it) {
  // A throw during evaluation is returned as text, while the rejected promises above make
  // execute() throw. Callers have to look at the status inside the text to notice it.
  const std::string text = run("throw new TypeError('boom')");
  EXPECT_NE(text.find(R"("status":"error")"), std::string::npos) << text;
  EXPECT_NE(text.find(R"("message":"boom")"), std::string::npos) << text;
}

TEST_F(js_runloop, a_cyclic_result_is_an_error) {
  EXPECT_EQ(error_text<std::runtime_error>([&] { run("(() => { const a = {}; a.self = a; return a; })()"); }),
            R"({"status":"error","result":"Result is nested too deeply"})");
  // The failed conversion does no lasting harm: the same context serves the next call.
  EXPECT_EQ(run("1"), R"({"status":"ok","result":1})");
}

TEST_F(js_runloop, global_functions_check_their_callbacks_and_arguments) {
  // Empty until the factory is called, which tells "not called" from either value of the flag.
  std::optional<bool> read_only;
  m_callbacks.session_factory = [&](bool value) -> std::shared_ptr<db::ISession> {
    read_only = value;
    // The message of a native exception has to reach the script as the message of the error it
    // catches.
    throw std::runtime_error("no database here");
  };
  m_callbacks.current_user_id = [] { return std::optional<std::string>(); };
  m_callbacks.content_set_path = [](const std::string& path) { return "/content/" + path; };
  EXPECT_EQ(run("(() => { try { getSession(1, 2) } catch (e) { return e.message } })()"),
            R"({"status":"ok","result":"getSession(bool readOnly) takes up to 1 argument"})");
  EXPECT_EQ(run("(() => { try { getSession() } catch (e) { return e.message } })()"),
            R"({"status":"ok","result":"no database here"})");
  EXPECT_EQ(read_only, true);
  // An empty optional becomes undefined in the script, not null or an empty string.
  EXPECT_EQ(run("typeof getCurrentTesselUserId()"), R"({"status":"ok","result":"undefined"})");
  EXPECT_EQ(run("getContentSetPath('a')"), R"({"status":"ok","result":"/content/a"})");
}

TEST_F(js_runloop, a_timed_out_call_leaves_its_script_without_callbacks) {
  quarn_harness::LogCapture log;
  m_callbacks.current_user_id = [] { return std::optional<std::string>("u"); };
  // Keeps the context busy for 400 ms and then asks for a callback, by which time the caller has
  // long given up.
  const std::string busy_then_ask =
      "(() => { const end = Date.now() + 400; while (Date.now() < end) {}"
      " try { return getCurrentTesselUserId() } catch (e) { return e.message } })()";
  EXPECT_THROW(run(busy_then_ask, ResultType::Json, 50), TimeoutError);
  // The call ended after 50 ms and the grace period adds 200 ms, so at about 250 ms the script
  // still has some 150 ms to run.
  EXPECT_FALSE(m_language->wait_for_idle()) << "its script still runs after the grace period";
  // Waits behind the old script. The late result of that script must not be handed to this call as
  // its answer.
  EXPECT_EQ(run("2"), R"({"status":"ok","result":2})");
  // The callbacks were taken away at the timeout, so the script got an error instead of "u". Its
  // result was dropped and logged before the call above was answered, so no waiting time is
  // needed.
  EXPECT_TRUE(log.wait_for("script_runner_plugin",
                           R"(Releasing stalled result... {"status":"ok","result":"Missing callbacks..."})",
                           0ms));
}

TEST_F(js_runloop, console_output_reaches_the_log) {
  quarn_harness::LogCapture log;
  (void)run("console.log('to the log'); console.error('to the errors'); 1");
  bool info = false;
  bool error = false;
  // The flags gather over the records: each message may be anywhere among them, but must have the
  // level that belongs to its console function.
  for (const auto& record : log.records()) {
    if (record.domain != "script_runner_plugin") continue;
    info |= record.level == quarn_harness::LogLevel::kInfo &&
            record.message.find("to the log") != std::string::npos;
    error |= record.level == quarn_harness::LogLevel::kError &&
             record.message.find("to the errors") != std::string::npos;
  }
  EXPECT_TRUE(info);
  EXPECT_TRUE(error);
}

TEST_F(js_runloop, dates_reach_scripts_as_script_dates) {
  using shcore::polyglot::Date;
  auto globals = shcore::make_dict();
  // A date of zeros has no counterpart among script dates and becomes null.
  globals->emplace("zero", shcore::Value(std::make_shared<Date>(0, 0, 0)));
  // The last argument is in microseconds. A script date holds milliseconds, so 345678 is cut to
  // 345.
  globals->emplace("leap", shcore::Value(std::make_shared<Date>(2024, 2, 29, 10, 11, 12, 345678)));
  // The year must stay 50: the script's own Date constructor would turn a two-digit year into
  // 1950.
  globals->emplace("early", shcore::Value(std::make_shared<Date>(50, 3, 1)));
  // A time without a day reaches the script as text, which keeps the full microseconds.
  globals->emplace("time", shcore::Value(std::make_shared<Date>(10, 11, 12, 345678)));
  start_with(globals);
  EXPECT_EQ(run("zero === null"), R"({"status":"ok","result":true})");
  EXPECT_EQ(run("leap instanceof Date && "
                "leap.getTime() === new Date(2024, 1, 29, 10, 11, 12, 345).getTime()"),
            R"({"status":"ok","result":true})");
  EXPECT_EQ(run("[early.getFullYear(), early.getMonth(), early.getDate()]"),
            R"({"status":"ok","result":[50,2,1]})");
  EXPECT_EQ(run("time"), R"({"status":"ok","result":"10:11:12.345678"})");
}

// A context whose setup fails.
class Failing_javascript : public JavaScript {
 public:
  using JavaScript::JavaScript;
  // start() calls this, and has to turn the exception into a log entry and a false return value.
  void initialize(const std::shared_ptr<shcore::polyglot::IFile_system>&) override {
    throw std::runtime_error("no context today");
  }
};

TEST_F(js_runloop, a_failed_setup_makes_start_return_false) {
  quarn_harness::LogCapture log;
  auto failing = std::make_shared<Failing_javascript>(m_common.get(), "");
  EXPECT_FALSE(failing->start(3, nullptr, nullptr));
  EXPECT_TRUE(log.wait_for("script_runner_plugin",
                           "Error initializing JavaScript context (3): no context today", 0ms));
  // A context that was not set up refuses a call with an error; the call doesn't run into its 100
  // ms timeout.
  EXPECT_EQ(error_text<std::runtime_error>(
                [&] { failing->execute("1", 100, ResultType::Json, m_callbacks); }),
            k_context_not_running);
}

}  // namespace
}  // namespace script_runner

namespace script_runner {
namespace {

// The same fixture under another suite name.
class js_execute : public js_runloop {};

TEST_F(js_execute, a_promise_that_never_settles_times_out_with_one_notification) {
  int notified = 0;
  m_callbacks.timeout_notification = [&] { ++notified; };
  EXPECT_EQ(error_text<TimeoutError>([&] { run("new Promise(() => {})", ResultType::Json, 100); }),
            "Timeout");
  EXPECT_EQ(notified, 1);
  // On a context without a debug port, 0 is a limit that has already passed, so the call times out
  // and sends its own notification. The promise of the first call is still open at that point.
  EXPECT_THROW(run("new Promise(() => {})", ResultType::Json, 0), TimeoutError);
  EXPECT_EQ(notified, 2);
}

TEST_F(js_execute, a_failing_call_and_a_good_one_each_get_their_own_result) {
  EXPECT_THROW(run("Promise.reject(new Error('first'))"), std::runtime_error);
  EXPECT_EQ(run("'second'"), R"({"status":"ok","result":"second"})");
  EXPECT_EQ(run("Promise.resolve('third')"), R"({"status":"ok","result":"third"})");
}

TEST_F(js_execute, callers_of_a_debug_context_each_get_their_own_result) {
  // A port makes this a debug context, where the timeout of 0 used below means waiting without a
  // limit.
  auto debug = std::make_shared<JavaScript>(m_common.get(), "9229", 200ms);
  ASSERT_TRUE(debug->start(0, nullptr, nullptr));
  std::vector<std::thread> callers;
  std::vector<std::string> results(4);
  for (std::size_t i = 0; i < results.size(); ++i) {
    // The calls overlap on one context, so each answer has to find its way back: caller 2 must
    // read "2". Each thread writes its own element.
    callers.emplace_back([&, i] {
      results[i] = debug->execute("Promise.resolve(" + std::to_string(i) + ")", 0,
                                  ResultType::Text, m_callbacks);
    });
  }
  for (auto& caller : callers) caller.join();
  for (std::size_t i = 0; i < results.size(); ++i) EXPECT_EQ(results[i], std::to_string(i));
  debug->stop();
}

TEST(js_execute_heap, an_exhausted_heap_stops_the_context_for_good) {
  CommonContext common(nullptr, {}, nullptr, {.maximum_heap_size = 64});
  ASSERT_TRUE(common.start());
  auto language = std::make_shared<JavaScript>(&common, "", 200ms);
  ASSERT_TRUE(language->start(0, nullptr, nullptr));
  const GlobalCallbacks callbacks;
  // The arrays stay reachable, so the heap of 64 runs out; the minute allowed keeps the timeout
  // from coming first.
  EXPECT_THROW(language->execute("(() => { const a = []; for (;;) a.push(new Array(1000).fill(1)); })()",
                                 60'000, ResultType::Json, callbacks),
               MemoryError);
  EXPECT_FALSE(language->is_idle());
  // Setting the state by hand must not revive the context, or a pool could hand it out again.
  language->set_processing_state(ProcessingState::Idle);
  EXPECT_FALSE(language->is_idle());
  // Answers false because an exhausted context does not become idle again, with or without a grace
  // period.
  EXPECT_FALSE(language->wait_for_idle());
  EXPECT_EQ(error_text<std::runtime_error>(
                [&] { language->execute("1", 60'000, ResultType::Json, callbacks); }),
            k_context_not_running);
  language->stop();
}

}  // namespace
}  // namespace script_runner
