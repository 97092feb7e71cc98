// The garbage-collector thread: when its collections come, with the collection call and the
// clock injected, and over a real isolate.
#include "languages/polyglot_garbage_collector.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>

#include <gtest/gtest.h>

#include "native_wrappers/tests/wrapper_test_support.h"
#include "script_runner_value.h"
#include "scriptrunner/poly_api.h"
#include "utils/polyglot_error.h"
#include "utils/polyglot_scope.h"

namespace shcore::polyglot {
namespace {

using Event = Garbage_collector::Event;
using std::chrono::seconds;
using Time = std::chrono::system_clock::time_point;

constexpr auto k_limit = std::chrono::seconds(10);

// The worker's view of time and the collections it asks for. Each look at the clock notes
// how many events the test had begun to send by then: a look that follows the start of an
// event follows the end of every event before it.
class Worker_log {
 public:
  Time now() {
    std::lock_guard lock(m_mutex);
    m_looks.push_back(m_sent.load());
    m_changed.notify_all();
    return m_time;
  }

  poly_status collect(poly_thread) {
    std::lock_guard lock(m_mutex);
    m_collections.push_back(m_time - Time());
    m_changed.notify_all();
    return m_collect_status;
  }

  Garbage_collector make() {
    return Garbage_collector([this](poly_thread thread) { return collect(thread); },
                             [this] { return now(); });
  }

  void send(Garbage_collector& collector, Event event) {
    ++m_sent;
    collector.notify(event);
  }

  void set_time(seconds time) {
    std::lock_guard lock(m_mutex);
    m_time = Time(time);
  }

  void fail_collections() {
    std::lock_guard lock(m_mutex);
    m_collect_status = poly_generic_failure;
  }

  // Waits until the worker has weighed every event sent so far, by sending one more that
  // must not count (a first-kind event where no first threshold is set) and waiting for a
  // look at the clock after it began.
  bool wait_until_weighed(Garbage_collector& collector) {
    send(collector, Event::First_kind);
    std::unique_lock lock(m_mutex);
    const std::uint64_t sent = m_sent.load();
    return m_changed.wait_for(lock, k_limit,
                              [&] { return !m_looks.empty() && m_looks.back() >= sent; });
  }

  bool wait_for_collections(std::size_t count) {
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, k_limit, [&] { return m_collections.size() >= count; });
  }

  // The clock's reading at each collection.
  std::vector<Time::duration> collections() {
    std::lock_guard lock(m_mutex);
    return m_collections;
  }

 private:
  std::mutex m_mutex;
  std::condition_variable m_changed;
  Time m_time{};
  std::atomic<std::uint64_t> m_sent{0};
  std::vector<std::uint64_t> m_looks;
  std::vector<Time::duration> m_collections;
  poly_status m_collect_status = poly_ok;
};

// A real isolate, whose thread the worker attaches to.
class binding_gc : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(poly_create_isolate(nullptr, &m_isolate, &m_thread), 0); }
  void TearDown() override {
    EXPECT_EQ(poly_detach_all_threads_and_tear_down_isolate(m_thread), 0);
  }

  poly_isolate m_isolate = nullptr;
  poly_thread m_thread = nullptr;
  Worker_log m_log;
};

void expect_failure(Garbage_collector& collector, const char* message) {
  for (const Event event : {Event::First_kind, Event::Second_kind, Event::Stop}) {
    try {
      collector.notify(event);
      ADD_FAILURE() << "notify of event " << static_cast<int>(event) << " did not throw";
    } catch (const Polyglot_generic_error& error) {
      EXPECT_STREQ(error.what(), message);
    }
  }
}

TEST_F(binding_gc, WithoutThresholdsTheOnlyCollectionIsAtStop) {
  Garbage_collector collector = m_log.make();
  collector.start({}, m_isolate);
  for (int i = 0; i < 5; ++i) {
    m_log.send(collector, Event::First_kind);
    m_log.send(collector, Event::Second_kind);
  }
  ASSERT_TRUE(m_log.wait_until_weighed(collector));
  collector.stop();
  EXPECT_EQ(m_log.collections().size(), 1u);
}

TEST_F(binding_gc, TheIntervalIsLookedAtOnlyWhenAnEventComes) {
  Garbage_collector collector = m_log.make();
  collector.start({.interval = 10, .second_event_threshold = 10}, m_isolate);
  // Ten events within ten seconds of the start.
  for (int i = 0; i < 10; ++i) {
    m_log.set_time(seconds(i));
    m_log.send(collector, Event::Second_kind);
  }
  ASSERT_TRUE(m_log.wait_until_weighed(collector));
  EXPECT_TRUE(m_log.collections().empty());
  // Time passing makes no collection; the next event after the ten seconds does.
  m_log.set_time(seconds(25));
  m_log.send(collector, Event::Second_kind);
  ASSERT_TRUE(m_log.wait_for_collections(1));
  collector.stop();
  EXPECT_EQ(m_log.collections(), (std::vector<Time::duration>{seconds(25), seconds(25)}));
}

TEST_F(binding_gc, FirstKindEventsNeverCountForTheSecondThreshold) {
  Garbage_collector collector = m_log.make();
  collector.start({.second_event_threshold = 3}, m_isolate);
  for (int i = 0; i < 20; ++i) m_log.send(collector, Event::First_kind);
  ASSERT_TRUE(m_log.wait_until_weighed(collector));
  EXPECT_TRUE(m_log.collections().empty());
  // Second-kind events do: three make a collection, and the counts start again.
  for (int i = 0; i < 4; ++i) m_log.send(collector, Event::Second_kind);
  ASSERT_TRUE(m_log.wait_for_collections(1));
  collector.stop();
  EXPECT_EQ(m_log.collections().size(), 2u);
}

TEST_F(binding_gc, AFailedCollectionFailsEveryLaterNotify) {
  m_log.fail_collections();
  Garbage_collector collector = m_log.make();
  collector.start({.first_event_threshold = 1}, m_isolate);
  m_log.send(collector, Event::First_kind);
  ASSERT_TRUE(m_log.wait_for_collections(1));
  // The stop may come before the worker has recorded its failure; either way the worker
  // has failed once stop() is over.
  try {
    collector.stop();
  } catch (const Polyglot_generic_error& error) {
    EXPECT_STREQ(error.what(), "Error executing garbage collector");
  }
  expect_failure(collector, "Error executing garbage collector");
}

TEST_F(binding_gc, TheDestructorReturnsAfterAFailure) {
  m_log.fail_collections();
  {
    Garbage_collector collector = m_log.make();
    collector.start({.first_event_threshold = 1}, m_isolate);
    m_log.send(collector, Event::First_kind);
    ASSERT_TRUE(m_log.wait_for_collections(1));
  }
  EXPECT_EQ(m_log.collections().size(), 1u);
}

TEST(binding_gc_attach, AWorkerThatCannotAttachFails) {
  Garbage_collector collector;
  try {
    collector.start({}, nullptr);
    ADD_FAILURE() << "start did not throw";
  } catch (const Polyglot_generic_error& error) {
    EXPECT_STREQ(error.what(), "Error attaching garbage collector thread.");
  }
  expect_failure(collector, "Error attaching garbage collector thread.");
  // The destructor only joins the ended worker.
}

TEST_F(binding_gc, StopCollectsOnceMoreAndDetaches) {
  std::atomic<int> collections{0};
  {
    Garbage_collector collector(
        [&](poly_thread thread) {
          ++collections;
          return poly_system_gc(thread);
        },
        [] { return std::chrono::system_clock::now(); });
    collector.start({}, m_isolate);
    collector.stop();
  }
  EXPECT_EQ(collections.load(), 1);
  // TearDown tears the isolate down: it refuses while a thread is still attached in a call.
}

// A worker over the isolate of a started language.
class binding_gc_collections : public test::Wrapper_fixture {};

TEST_F(binding_gc_collections, ADueCollectionReleasesAProxyThatAScriptDropped) {
  {
    // Only the script's global holds the proxy once this scope closes.
    const Polyglot_scope scope(language().thread());
    language().set_global("m", shcore::Value(shcore::make_dict()));
  }
  (void)run("delete globalThis.m");
  Garbage_collector collector;
  collector.start({.second_event_threshold = 2}, m_common.isolate());
  collector.notify(Event::Second_kind);
  collector.notify(Event::Second_kind);
  EXPECT_TRUE(registry().wait_for_released(1, test::k_limit));
  collector.stop();
}

}  // namespace
}  // namespace shcore::polyglot
