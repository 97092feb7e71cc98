// The component, service handlers, pools and contexts together over real isolates.

#include "script_runner_component.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>

#include <unistd.h>

#include <filesystem>
#include <mutex>
#include <vector>

#include <gtest/gtest.h>

#include "tests/error_text.h"
#include "database/session.h"
#include "database/tests/database_test_support.h"
#include "languages/tests/memory_file_system.h"
#include "script_runner_common_context.h"
#include "script_runner_context_pool.h"
#include "script_runner_javascript.h"
#include "script_runner_javascript_context.h"
#include "script_runner_javascript_context_factory.h"
#include "script_runner_service_handlers_factory.h"

namespace script_runner {
namespace {

using namespace std::chrono_literals;

// Short, so that tests with scripts that don't end finish quickly; the time limits further down
// are built on it.
constexpr auto k_grace = 300ms;

// The language of a context, to run statements that need no module.
JavaScript& language_of(const std::shared_ptr<IContextHandle>& handle) {
  // Works because the contexts passed here come from JavaScriptContextFactory; for another kind
  // the cast would give null.
  return dynamic_cast<JavaScriptContext*>(handle->get())->language();
}

using test::error_text;

class script_runner_e2e : public ::testing::Test {
 protected:
  // Keeps the default surroundings except for the context factory, which is replaced by one that
  // uses k_grace.
  static ServiceHandlers::Surroundings short_grace() {
    ServiceHandlers::Surroundings surroundings = ServiceHandlers::default_surroundings();
    surroundings.contexts = [](CommonContext* common_context) -> std::shared_ptr<IContextFactory> {
      return std::make_shared<JavaScriptContextFactory>(common_context, k_grace);
    };
    return surroundings;
  }

  // Each test has its own component, so a service named "svc" in one test is unknown to the next.
  std::unique_ptr<ScriptRunnerComponent> m_component = std::make_unique<ScriptRunnerComponent>(
      std::make_unique<ServiceHandlersFactory>(short_grace()));
  GlobalCallbacks m_callbacks;
};

TEST_F(script_runner_e2e, two_debug_ports_give_one_context) {
  auto first = m_component->get_context("svc", {}, "9229", false);
  // The port differs, yet the running debug context is handed out again: the port of a later
  // request doesn't open a second one.
  auto second = m_component->get_context("svc", {}, "9230", false);
  EXPECT_EQ(first, second);
  EXPECT_EQ(language_of(first).execute("Promise.resolve(3)", 0, ResultType::Text, m_callbacks),
            "3");
  m_component->stop_debug_context("svc");
  // first is still held, so its address can't be reused and the inequality proves that this is a
  // new handle.
  EXPECT_NE(m_component->get_context("svc", {}, "9229", false), first);
}

TEST_F(script_runner_e2e, a_deleted_service_fails_a_held_debug_context) {
  auto debug = m_component->get_context("svc", {}, "9229", false);
  std::string waiting_call;
  std::thread caller([&] {
    waiting_call = error_text<std::runtime_error>([&] {
      // On a debug context a timeout of 0 means no limit, and the promise never settles, so
      // nothing but the deletion of the service can end this call.
      language_of(debug).execute("new Promise(() => {})", 0, ResultType::Json, m_callbacks);
    });
  });
  // Waiting (without a limit) or not yet, the call fails once the service goes.
  m_component->delete_context("svc");
  caller.join();
  // Read after the join, which makes the caller's write visible here.
  EXPECT_EQ(waiting_call, k_context_not_running);
  // A call made after the deletion gets the same error, although the handle is still held.
  EXPECT_EQ(error_text<std::runtime_error>(
                [&] { language_of(debug).execute("1", 0, ResultType::Json, m_callbacks); }),
            k_context_not_running);
  debug.reset();
  m_component.reset();
}

TEST_F(script_runner_e2e, delete_context_ends_a_context_that_runs_forever) {
  auto handle = m_component->get_context("svc", {}, "", false);
  // The timeout frees the caller after 100 ms, but the loop goes on in the context. Ending it is
  // left to the deletion below.
  EXPECT_THROW(language_of(handle).execute("for(;;){}", 100, ResultType::Json, m_callbacks),
               TimeoutError);
  // Must come before delete_context(), which waits for handles still held; on one thread that wait
  // would never end.
  handle.reset();
  m_component->delete_context("svc");
}

TEST_F(script_runner_e2e, a_held_handle_of_one_service_does_not_block_another) {
  auto handle_of_x = m_component->get_context("X", {}, "", false);
  std::atomic<bool> deleted{false};
  std::thread deleter([&] {
    m_component->delete_context("X");
    deleted = true;
  });
  // The deletion of X may be waiting for its handle at this point. A request for Y must get
  // through regardless.
  auto handle_of_y = m_component->get_context("Y", {}, "", false);
  EXPECT_NE(handle_of_y, nullptr);
  // True whether or not the deleter has started, since it can't finish while handle_of_x is held.
  EXPECT_FALSE(deleted);
  handle_of_x.reset();
  deleter.join();
}

TEST(script_runner_e2e_pool, a_context_whose_heap_ran_out_is_replaced) {
  // Declared before the pool and so destroyed after it: the pool's contexts run in what this
  // object starts.
  CommonContext common(nullptr, {}, nullptr, {.maximum_heap_size = 64});
  ASSERT_TRUE(common.start());
  ContextPool pool(std::make_shared<JavaScriptContextFactory>(&common, k_grace));
  auto handle = pool.get_context();
  // The outer array keeps each new array reachable, so collecting garbage can't help. The limit of
  // 60 seconds is there to let the heap run out first, giving MemoryError and not TimeoutError.
  EXPECT_THROW(language_of(handle).execute(
                   "(() => { const a = []; for (;;) a.push(new Array(1000).fill(1)); })()",
                   60'000, ResultType::Json, {}),
               MemoryError);
  handle.reset();
  auto replacement = pool.get_context();
  // Context 0 came back unusable, so the pool made context 1, which works on the same
  // CommonContext.
  EXPECT_EQ(replacement->get()->id(), 1u);
  EXPECT_EQ(language_of(replacement).execute("1 + 1", 60'000, ResultType::Text, {}), "2");
  // Dropped before the teardown, which waits for held handles and would block this thread for
  // good.
  replacement.reset();
  pool.teardown();
}

TEST(script_runner_e2e_exit, a_program_that_leaves_a_service_running_exits_cleanly) {
  // The child starts afresh: engine threads do not survive a fork.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The handle is a temporary and is gone before std::exit(), so what remains is the service
  // inside the process-wide component. The child passes if it got a context and the destruction of
  // static objects then ends normally with code 0.
  EXPECT_EXIT(
      {
        const bool served =
            ScriptRunnerComponent::get_instance().get_context("left", {}, "", false) != nullptr;
        std::exit(served ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace script_runner

namespace script_runner {
namespace {

// store() writes through getSession(false) and reads through getSession(), which is read-only by
// default, so it uses two sessions. The loop ends when fetchOneObject() returns a falsy value
// after the last row. twice() answers with a promise, so its caller depends on the run loop
// settling it.
constexpr const char* k_rows_module = R"js(
export const rows = {
  store() {
    const session = getSession(false);
    session.runSql("CREATE TABLE t (id INTEGER, name TEXT)");
    session.runSql("INSERT INTO t VALUES (?, ?), (?, ?)", [1, "a", 2, "b"]);
    const result = getSession().runSql("SELECT id, name FROM t ORDER BY id");
    const found = [];
    for (let row = result.fetchOneObject(); row; row = result.fetchOneObject()) found.push(row);
    return found;
  },
  twice(n) { return Promise.resolve(n * 2); },
};
)js";

// A service whose scripts reach a SQLite file in a folder of their own.
class script_runner_e2e_sqlite : public ::testing::Test {
 protected:
  void SetUp() override {
    // A writable array, because mkdtemp() replaces the six X characters in place.
    char folder[] = "/tmp/script_runner_e2e_XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    m_folder = folder;
    m_files->add_file("/m/rows.mjs", k_rows_module);
    m_config.file_system = m_files;
    // Runs for each getSession() of a script and opens a new connection to the same file. The
    // session gets a bare pointer; m_connections keeps the connection until TearDown().
    m_callbacks.session_factory = [this](bool read_only) -> std::shared_ptr<db::ISession> {
      QUARN* connection = quarn_init();
      if (quarn_open(connection, (m_folder + "/db.sqlite").c_str(),
                     read_only ? QUARN_OPEN_READ_ONLY : 0) != 0) {
        // A failed open still leaves a connection object, which is closed before the exception
        // leaves.
        quarn_close(connection);
        throw std::runtime_error("cannot open the database");
      }
      std::lock_guard lock(m_mutex);
      m_connections.emplace_back(connection);
      return std::make_shared<shcore::polyglot::database::Session>(connection);
    };
  }

  void TearDown() override {
    // The order matters: the service goes first so that no script still uses a connection, then
    // the connections, then the folder with the database file.
    ScriptRunnerComponent::get_instance().delete_context(m_service);
    m_connections.clear();
    std::filesystem::remove_all(m_folder);
  }

  // The same for each test of one process. The component is process-wide, so a service left behind
  // by one test would still be there for the next.
  std::string m_service = "rows-" + std::to_string(::getpid());
  std::string m_folder;
  std::shared_ptr<shcore::polyglot::test::Memory_file_system> m_files =
      std::make_shared<shcore::polyglot::test::Memory_file_system>();
  ServiceHandlerConfig m_config;
  GlobalCallbacks m_callbacks;
  std::mutex m_mutex;
  std::vector<database_test::Connection> m_connections;
};

TEST_F(script_runner_e2e_sqlite, a_module_function_stores_and_returns_rows) {
  auto handle = ScriptRunnerComponent::get_instance().get_context(m_service, m_config, "", false);
  // The rows are written on one connection and read on another, so they appear here because they
  // reached the file.
  EXPECT_EQ(handle->get()->execute("/m/rows.mjs", "rows", "store", {}, 30'000, ResultType::Json,
                                   m_callbacks),
            R"({"status":"ok","result":[{"id":1,"name":"a"},{"id":2,"name":"b"}]})");
}

TEST_F(script_runner_e2e_sqlite, sixteen_threads_each_get_their_own_result) {
  auto& component = ScriptRunnerComponent::get_instance();
  std::vector<std::thread> callers;
  // Sized before the threads start. Each thread writes its own element, so the vector needs no
  // lock.
  std::vector<std::string> results(16);
  for (std::size_t i = 0; i < results.size(); ++i) {
    // i is captured by value because the loop changes it while the threads run.
    callers.emplace_back([&, i] {
      auto handle = component.get_context(m_service, m_config, "", false);
      results[i] = handle->get()->execute("/m/rows.mjs", "rows", "twice",
                                          {shcore::Value(static_cast<int>(i))}, 30'000,
                                          ResultType::Text, m_callbacks);
    });
  }
  for (auto& caller : callers) caller.join();
  // Caller 5 must get "10", for example; a result delivered to the wrong caller would show as
  // another even number.
  for (std::size_t i = 0; i < results.size(); ++i) EXPECT_EQ(results[i], std::to_string(2 * i));
}

class context_pool_engine : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(m_common.start()); }

  // Declared before the pool, which is therefore destroyed first, while the common context is
  // still there. SetUp() starts it before a test asks for a context.
  CommonContext m_common{nullptr, {}, nullptr, {.maximum_heap_size = 256}};
  ContextPool m_pool{std::make_shared<JavaScriptContextFactory>(&m_common, k_grace)};
};

TEST_F(context_pool_engine, a_context_running_forever_is_deleted_after_its_grace_period) {
  auto handle = m_pool.get_context();
  EXPECT_THROW(language_of(handle).execute("for(;;){}", 50, ResultType::Json, {}), TimeoutError);
  handle.reset();
  const auto start = std::chrono::steady_clock::now();
  // Every context handed out is back or gone once the teardown returns.
  m_pool.teardown();
  // The loop never ends by itself, so the teardown lasts about the grace period of 300 ms. The
  // extra second is slack for a slow machine, which makes the limit 1.3 seconds.
  EXPECT_LT(std::chrono::steady_clock::now() - start, k_grace + 1s);
}

TEST_F(context_pool_engine, a_context_whose_promise_never_settles_goes_after_its_grace_period) {
  auto handle = m_pool.get_context();
  // Unlike the endless loop, no script code is running here after the timeout, but the statement
  // is still open and the context can't be reused.
  EXPECT_THROW(language_of(handle).execute("new Promise(() => {})", 50, ResultType::Json, {}),
               TimeoutError);
  handle.reset();
  const auto start = std::chrono::steady_clock::now();
  m_pool.teardown();
  EXPECT_LT(std::chrono::steady_clock::now() - start, k_grace + 1s);
}

TEST_F(context_pool_engine, a_timed_out_context_is_not_given_out_while_its_script_runs) {
  auto handle = m_pool.get_context();
  // The script runs for 200 ms and its caller gives up after 20 ms, so the context comes back busy
  // but would finish within its 300 ms of grace.
  EXPECT_THROW(language_of(handle).execute(
                   "(() => { const end = Date.now() + 200; while (Date.now() < end) {} })()", 20,
                   ResultType::Json, {}),
               TimeoutError);
  handle.reset();
  auto next = m_pool.get_context();
  EXPECT_EQ(next->get()->id(), 1u) << "the busy one went to be disposed";
  // The id isn't checked: by now context 0 may have ended and be idle again, or a new context is
  // made.
  auto later = m_pool.get_context();
  next.reset();
  later.reset();
  m_pool.teardown();
}

}  // namespace
}  // namespace script_runner
