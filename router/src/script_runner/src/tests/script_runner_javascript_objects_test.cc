// The run loop with the script objects: sessions over in-memory SQLite, native maps as
// globals, and the release of native data.

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "database/session.h"
#include "database/tests/database_test_support.h"
#include "native_wrappers/polyglot_collectable.h"
#include "objects/tests/script_objects_test_support.h"
#include "script_runner_common_context.h"
#include "script_runner_javascript.h"
#include "tests/error_text.h"

namespace script_runner {
namespace {

using namespace std::chrono_literals;

class js_runloop_objects : public ::testing::Test {
 protected:
  void SetUp() override {
    database_test::run(m_connection.get(),
                       "CREATE TABLE t (id INTEGER, name TEXT); CREATE TABLE d (day DATE);"
                       "INSERT INTO d VALUES ('2024-02-29');");
    // Put in before the contexts start, because they receive the globals in start().
    m_globals->emplace("m", shcore::Value(m_map));
    m_common = std::make_unique<CommonContext>(nullptr, std::vector<std::string>{}, m_globals,
                                               shcore::polyglot::IsolateArgs{});
    ASSERT_TRUE(m_common->start());
    m_language = start_context(0);
    // Records the flag and the session of each getSession() call for the tests to look at. The
    // sessions share one connection, since another connection to an in-memory database would see a
    // different, empty one.
    m_callbacks.session_factory = [this](bool read_only) {
      m_read_only.push_back(read_only);
      auto session = std::make_shared<objects_test::Recording_session>(
          std::make_shared<shcore::polyglot::database::Session>(m_connection.get()));
      m_sessions.push_back(session);
      return session;
    };
  }

  void TearDown() override {
    // Both languages are stopped and released before the common context they run on. m_second is
    // null unless a test started it.
    for (auto& language : {m_second, m_language}) {
      if (language) language->stop();
    }
    m_second.reset();
    m_language.reset();
    m_common.reset();
  }

  std::shared_ptr<JavaScript> start_context(std::uint64_t id) {
    auto language = std::make_shared<JavaScript>(m_common.get(), "", 200ms);
    // EXPECT and not ASSERT, because ASSERT returns without a value and so can't be used in a
    // function that returns one.
    EXPECT_TRUE(language->start(id, nullptr, m_globals));
    return language;
  }

  std::string run(const std::string& statement, JavaScript* language = nullptr) {
    return (language != nullptr ? language : m_language.get())
        ->execute(statement, 30'000, ResultType::Json, m_callbacks);
  }

  database_test::Connection m_connection = database_test::open_memory();
  std::shared_ptr<shcore::Value::Map_type> m_map = shcore::make_dict();
  std::shared_ptr<shcore::Value::Map_type> m_globals = shcore::make_dict();
  std::unique_ptr<CommonContext> m_common;
  std::shared_ptr<JavaScript> m_language;
  std::shared_ptr<JavaScript> m_second;
  GlobalCallbacks m_callbacks;
  std::vector<bool> m_read_only;
  std::vector<std::shared_ptr<objects_test::Recording_session>> m_sessions;
};

TEST_F(js_runloop_objects, a_script_stores_rows_through_a_writable_session) {
  EXPECT_EQ(run("getSession(false).runSql('INSERT INTO t VALUES (?, ?)', [1, 'a']); 'done'"),
            R"({"status":"ok","result":"done"})");
  EXPECT_EQ(m_read_only, std::vector<bool>{false});
  EXPECT_EQ(run("getSession().runSql('SELECT id, name FROM t').fetchOneObject()"),
            R"({"status":"ok","result":{"id":1,"name":"a"}})");
  // The second call passed no argument and arrived as true: getSession() is read-only by default.
  EXPECT_EQ(m_read_only, (std::vector<bool>{false, true}));
}

TEST_F(js_runloop_objects, a_date_column_reaches_the_script_as_a_date) {
  // Script months count from 0, so February 29 is read as month 1 and day 29.
  EXPECT_EQ(run("(() => { const day = getSession().runSql('SELECT day FROM d').fetchOne()[0];"
                " return [day instanceof Date, day.getFullYear(), day.getMonth(), day.getDate()]"
                " })()"),
            R"({"status":"ok","result":[true,2024,1,29]})");
}

TEST_F(js_runloop_objects, sessions_of_a_call_are_reset_once_its_statement_ended) {
  (void)run("getSession(); getSession(false); 1");
  // Stops the test here on a wrong count, as the lines below index both sessions.
  ASSERT_EQ(m_sessions.size(), 2u);
  (void)run("2");  // taken only after the first statement was done with
  EXPECT_GE(m_sessions[0]->resets, 1);
  EXPECT_GE(m_sessions[1]->resets, 1);
}

TEST_F(js_runloop_objects, a_global_map_written_in_one_context_stays_there) {
  m_second = start_context(1);
  EXPECT_EQ(run("m.written = 1; m.written"), R"({"status":"ok","result":1})");
  // Each context works on its own copy of the globals, so the second one doesn't see what the
  // first has written.
  EXPECT_EQ(run("m.written === undefined", m_second.get()), R"({"status":"ok","result":true})");
  EXPECT_TRUE(m_map->empty()) << "the service's map is not the contexts' copy";
}

TEST_F(js_runloop_objects, cyclic_values_are_refused) {
  // Writing a script object into the native map converts it, and a cycle would make that endless;
  // a depth limit turns it into an exception the script can catch.
  EXPECT_EQ(run("(() => { const a = {}; a.self = a;"
                " try { m.x = a; return 'written' } catch (e) { return e.message } })()"),
            R"({"status":"ok","result":"Value is nested too deeply"})");
  // Storing the map in itself is accepted. The cycle is found later, when the result is turned
  // into JSON, so here the call throws.
  EXPECT_EQ(test::error_text<std::runtime_error>([&] { run("m.self = m; m"); }),
            R"({"status":"error","result":"Result is nested too deeply"})");
  // Zero keys after the delete also shows that the refused m.x left nothing behind.
  EXPECT_EQ(run("delete m.self; Object.keys(m).length"), R"({"status":"ok","result":0})");
}

TEST_F(js_runloop_objects, released_native_data_does_not_pile_up) {
  for (int i = 0; i < 2000; ++i) {
    // Each pass leaves a session, a result and a row that no script refers to any more, so 2000
    // passes would leave thousands of live objects if none were released.
    ASSERT_EQ(run("getSession().runSql('SELECT 7 AS a').fetchOne().getField('a')"),
              R"({"status":"ok","result":7})");
  }
  auto& registry = m_common->registry();
  // The engine's cleaner thread reports released proxies as it gets to them.
  const auto deadline = std::chrono::steady_clock::now() + 60s;
  // One collection need not release enough, so this repeats until fewer than 100 objects are live
  // or 60 seconds have passed.
  while (registry.live_count() >= 100 && std::chrono::steady_clock::now() < deadline) {
    poly_thread collector = nullptr;
    // A thread must be attached to the isolate to ask for a collection, so each round attaches,
    // collects and detaches. The wait that follows lasts until one more release is reported, or a
    // second at most.
    ASSERT_EQ(poly_attach_thread(m_common->isolate(), &collector), 0);
    ASSERT_EQ(poly_system_gc(collector), poly_ok);
    ASSERT_EQ(poly_detach_thread(collector), 0);
    (void)registry.wait_for_released(registry.released().size() + 1, 1s);
  }
  EXPECT_LT(registry.live_count(), 100u);
  (void)run("1");
  // A statement's clean-up is done before the next statement is taken.
  (void)run("2");
  // Reported releases are held in the registry until the clean-up of a statement takes them, so
  // this list has to shrink as well as the live count.
  EXPECT_LT(registry.released().size(), 100u);
}

}  // namespace
}  // namespace script_runner
