/*
 * Drives ContextPool over fake contexts whose grace period, creation and termination are scripted
 * through one shared Settings object, so the life of a context can be followed without an engine.
 * A test takes a handle with get_context(), sets the fake's state and drops the handle, which is
 * what gives the context back to the pool. The outcome is read from the ids, which count up from 0
 * in order of creation, from counts(), and from the record in the settings. Tests wait on that
 * record, because a deletion may come after the drop has returned.
 */
#include "script_runner_context_pool.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <stdexcept>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "router/harness/logging.h"
#include "tests/fake_contexts.h"

namespace script_runner {
namespace {

using namespace std::chrono_literals;
using test::fake;
using test::FakeContext;
using test::FakeContextFactory;

class context_pool : public ::testing::Test {
 protected:
  std::unique_ptr<ContextPool> make_pool() {
    return std::make_unique<ContextPool>(std::make_unique<FakeContextFactory>(&m_settings));
  }

  // The factory keeps a pointer to this, so a change made after make_pool() still takes effect. As
  // a fixture member it outlives the pool, which is local to the test body.
  FakeContextFactory::Settings m_settings;
};

TEST_F(context_pool, numbers_contexts_and_reuses_the_oldest_idle_one_first) {
  auto pool = make_pool();
  auto first = pool->get_context();
  auto second = pool->get_context();
  auto third = pool->get_context();
  EXPECT_EQ(first->get()->id(), 0u);
  EXPECT_EQ(second->get()->id(), 1u);
  EXPECT_EQ(third->get()->id(), 2u);

  // The order of return decides the order of reuse: context 1 goes back before context 0, so the
  // next two requests get 1 and then 0.
  second.reset();
  first.reset();
  auto oldest = pool->get_context();
  auto next = pool->get_context();
  EXPECT_EQ(oldest->get()->id(), 1u);
  EXPECT_EQ(next->get()->id(), 0u);
  next.reset();
  EXPECT_EQ(pool->get_context()->get()->id(), 0u) << "an idle context is reused before a new one";
}

TEST_F(context_pool, counts_live_and_idle_contexts) {
  auto pool = make_pool();
  EXPECT_EQ(pool->counts().live, 0u);
  auto first = pool->get_context();
  auto second = pool->get_context();
  EXPECT_EQ(pool->counts().live, 2u);
  EXPECT_EQ(pool->counts().idle, 0u);
  first.reset();
  // A returned context still counts as live: two exist, of which one is idle.
  EXPECT_EQ(pool->counts().live, 2u);
  EXPECT_EQ(pool->counts().idle, 1u);
}

TEST_F(context_pool, reuses_a_busy_context_that_ends_within_its_grace_period) {
  auto pool = make_pool();
  auto handle = pool->get_context();
  // Taken before the handle goes, because the finisher thread needs the context after the drop.
  IContext* context = handle->get();
  fake(context).set_state(FakeContext::State::Busy);
  m_settings.heap_usage_percent = 100.0;  // no new context: the request waits for this one
  handle.reset();
  // The state may change before or after the request starts to wait. Either way context 0 is
  // served, without a termination.
  std::thread finisher([context] { fake(context).set_state(FakeContext::State::Idle); });
  auto reused = pool->get_context();
  finisher.join();
  EXPECT_EQ(reused->get()->id(), 0u);
  EXPECT_FALSE(m_settings.record.terminated(0));
}

TEST_F(context_pool, terminates_and_deletes_a_context_still_busy_after_its_grace_period) {
  m_settings.grace = 50ms;
  auto pool = make_pool();
  auto handle = pool->get_context();
  fake(handle->get()).set_state(FakeContext::State::Busy);
  handle.reset();
  ASSERT_TRUE(m_settings.record.wait_deleted(0));
  EXPECT_TRUE(m_settings.record.terminated(0));
  // Ids are not given out twice: the context made after the deletion of 0 is 1.
  EXPECT_EQ(pool->get_context()->get()->id(), 1u);
}

TEST_F(context_pool, deletes_a_stopped_context_without_its_grace_period) {
  // With an hour of grace, a deletion seen by this test means that the stopped state skipped the
  // wait.
  m_settings.grace = std::chrono::hours(1);
  auto pool = make_pool();
  auto handle = pool->get_context();
  fake(handle->get()).set_state(FakeContext::State::Stopped);
  handle.reset();
  EXPECT_TRUE(m_settings.record.wait_deleted(0));
  EXPECT_FALSE(m_settings.record.terminated(0));
}

TEST_F(context_pool, deletes_a_context_whose_termination_failed) {
  // Declared before the pool and so destroyed after it.
  quarn_harness::LogCapture log;
  m_settings.grace = 10ms;
  m_settings.fail_terminate = true;
  auto pool = make_pool();
  auto handle = pool->get_context();
  fake(handle->get()).set_state(FakeContext::State::Busy);
  handle.reset();
  EXPECT_TRUE(m_settings.record.wait_deleted(0));
  EXPECT_TRUE(log.wait_for("script_runner_plugin",
                           "Error terminating JavaScript context (0): cannot interrupt"));
}

TEST_F(context_pool, waits_at_the_heap_limit_until_a_handle_is_dropped) {
  auto pool = make_pool();
  auto held = pool->get_context();
  m_settings.heap_usage_percent = 95.0;
  std::atomic<bool> served{false};
  std::uint64_t served_id = 99;
  std::thread requester([&] {
    served_id = pool->get_context()->get()->id();
    served = true;
  });
  // Holds however far the requester has got: at 95 percent no context is created, and the one
  // there is stays held until the next line.
  EXPECT_FALSE(served);
  held.reset();
  requester.join();
  EXPECT_EQ(served_id, 0u);
}

TEST_F(context_pool, teardown_waits_until_a_held_handle_is_dropped) {
  auto pool = make_pool();
  auto held = pool->get_context();
  auto idle = pool->get_context();
  idle.reset();
  std::atomic<bool> torn_down{false};
  std::thread teardown([&] {
    pool->teardown();
    torn_down = true;
  });
  ASSERT_TRUE(m_settings.record.wait_deleted(1)) << "idle contexts go first";
  // Context 0 is still held, so teardown() can't have returned, whatever the timing of its thread.
  EXPECT_FALSE(torn_down);
  EXPECT_FALSE(m_settings.record.deleted(0));
  held.reset();
  teardown.join();
  EXPECT_TRUE(m_settings.record.deleted(0));
  // After a teardown a request gets null; it neither waits nor throws.
  EXPECT_EQ(pool->get_context(), nullptr);
}

TEST_F(context_pool, a_failed_creation_with_no_context_alive_gives_up) {
  m_settings.fail_create = true;
  auto pool = make_pool();
  // With no context alive, none can come back, so waiting would never end and the request has to
  // throw.
  try {
    (void)pool->get_context();
    FAIL() << "no exception";
  } catch (const std::runtime_error& error) {
    EXPECT_STREQ(error.what(), k_all_contexts_released);
  }
  m_settings.fail_create = false;
  EXPECT_THROW((void)pool->get_context(), std::runtime_error) << "a failure is never forgotten";
}

TEST_F(context_pool, a_failed_creation_serves_the_contexts_there_are) {
  auto pool = make_pool();
  auto held = pool->get_context();
  // Creation fails from here on, but context 0 is alive, so the request can wait for its return
  // instead of giving up.
  m_settings.fail_create = true;
  std::uint64_t served_id = 99;
  std::thread requester([&] { served_id = pool->get_context()->get()->id(); });
  held.reset();
  requester.join();
  EXPECT_EQ(served_id, 0u);
}

TEST_F(context_pool, returning_contexts_are_deleted_while_tearing_down) {
  m_settings.grace = 10ms;
  auto pool = make_pool();
  auto idle_handle = pool->get_context();
  auto busy_handle = pool->get_context();
  fake(busy_handle->get()).set_state(FakeContext::State::Busy);
  m_settings.terminate_ends = false;
  std::thread teardown([&] { pool->teardown(); });
  // The two returns race with the start of the teardown. In either order both contexts must be
  // gone once it has returned.
  idle_handle.reset();
  busy_handle.reset();
  teardown.join();
  EXPECT_TRUE(m_settings.record.deleted(0));
  EXPECT_TRUE(m_settings.record.deleted(1));
}

TEST_F(context_pool, many_threads_take_and_return_contexts) {
  auto pool = make_pool();
  std::vector<std::thread> threads;
  std::mutex requests;  // requests come one at a time, as under the component's mutex
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 200; ++i) {
        // Local to one pass of the loop, so the handle is dropped after the lock is released and
        // returns race with the requests of other threads.
        std::shared_ptr<IContextHandle> handle;
        {
          std::lock_guard lock(requests);
          handle = pool->get_context();
        }
        // Stops 67 of a thread's 200 contexts (i = 0, 3, ... 198), so deletions and new creations
        // mix with reuse.
        if (i % 3 == 0) fake(handle->get()).set_state(FakeContext::State::Stopped);
      }
    });
  }
  for (auto& thread : threads) thread.join();
  pool->teardown();
}

}  // namespace
}  // namespace script_runner
