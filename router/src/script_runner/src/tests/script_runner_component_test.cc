/*
 * Runs ScriptRunnerComponent over fake services and reads the outcome from the journal. A rebuild
 * starts a copy under the same name, so starts("A") of 2 can mean one request and one rebuild.
 * Time moves only when a test adds to now_seconds. Teardowns end on threads of their own, so tests
 * wait for their count before they check what depends on it.
 */
#include "script_runner_component.h"

#include <atomic>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "tests/fake_services.h"

namespace script_runner {
namespace {

using test::fake_config;

class script_runner_component : public ::testing::Test {
 protected:
  // The name serves both as the id of the service and as its first module file, which is the
  // journal's key. The empty debug port asks for an ordinary handle.
  std::shared_ptr<IContextHandle> get(const std::string& name, std::uint64_t units = 10,
                                      bool reset = false) {
    return m_component->get_context(name, fake_config(name, units), "", reset);
  }

  // Declared before the component and so destroyed after it, since the services write to the
  // journal until their end.
  test::ServiceJournal m_journal;
  int m_first_starts = 0;
  std::unique_ptr<ScriptRunnerComponent> m_component = std::make_unique<ScriptRunnerComponent>(
      std::make_unique<test::FakeServiceFactory>(&m_journal), [this] { ++m_first_starts; });
};

// A starts once for its own request and again when B arrives, while B starts once. The callback
// still counts 1 after these three starts.
TEST_F(script_runner_component, a_new_service_restarts_the_others) {
  EXPECT_NE(get("A"), nullptr);
  EXPECT_EQ(m_journal.starts("A"), 1);
  EXPECT_NE(get("B"), nullptr);
  EXPECT_EQ(m_journal.starts("A"), 2);
  EXPECT_EQ(m_journal.starts("B"), 1);
  EXPECT_NE(get("A"), nullptr);
  EXPECT_EQ(m_journal.starts("A"), 2) << "a running service is only asked";
  EXPECT_EQ(m_first_starts, 1);
}

// The units add up to 40, so A gets 4096 * 10 / 40 = 1024 and B gets 4096 * 30 / 40 = 3072. A's
// size is the one set last, when B's arrival rebuilt it.
TEST_F(script_runner_component, splits_the_budget_by_units) {
  m_component->update_global_config(R"({"scriptRunner":{"maximumRamUsage":4096}})");
  (void)get("A", 10);
  (void)get("B", 30);
  EXPECT_EQ(m_journal.heap("A"), 1024u);
  EXPECT_EQ(m_journal.heap("B"), 3072u);
}

// The budget is 2^64 - 1, the largest 64-bit value, and multiplying it by A's 10 units would
// overflow. As the only service, A must still get all of it.
TEST_F(script_runner_component, saturates_a_budget_beyond_64_bits) {
  m_component->update_global_config(
      R"({"scriptRunner":{"maximumRamUsage":18446744073709551615}})");
  (void)get("A", 10);
  EXPECT_EQ(m_journal.heap("A"), 18446744073709551615ULL);
}

TEST_F(script_runner_component, reset_replaces_a_running_service) {
  (void)get("A");
  (void)get("A", 10, true);
  EXPECT_EQ(m_journal.starts("A"), 2);
  // The handles were dropped at once, so the teardown of the replaced A can end.
  m_journal.wait_teardowns_finished("A", 1);
}

TEST_F(script_runner_component, retires_idle_services_and_restarts_them_on_request) {
  m_component->update_global_config(R"({"scriptRunner":{"maximumIdleTime":60}})");
  (void)get("A");
  // Brings A's idle time to exactly the maximum of 60, which is already enough to retire it when
  // B's request rebuilds the services.
  m_journal.now_seconds += 60;
  (void)get("B");
  EXPECT_EQ(m_journal.starts("A"), 1) << "not asked for 60 s: not started again";
  (void)get("A");
  EXPECT_EQ(m_journal.starts("A"), 2);
  EXPECT_EQ(m_journal.starts("B"), 2) << "the request rebuilt the others";

  // B is a rebuilt copy that nobody asked since: the next rebuild drops it.
  (void)get("C");
  // The copy of B has last access 0, so its idle time is 1'000'060 and far over 60.
  EXPECT_EQ(m_journal.starts("B"), 2);
  EXPECT_EQ(m_journal.starts("A"), 3) << "A was asked since: rebuilt";
}

// A starts for the request, again for the first 2048 and a third time when the bad JSON takes the
// setting away. The empty text and the repeated 2048 change nothing and so rebuild nothing.
TEST_F(script_runner_component, the_same_settings_rebuild_once) {
  (void)get("A");
  m_component->update_global_config("");
  EXPECT_EQ(m_journal.starts("A"), 1) << "nothing set: nothing to do";
  const std::string json = R"({"scriptRunner":{"maximumRamUsage":2048}})";
  m_component->update_global_config(json);
  m_component->update_global_config(json);
  EXPECT_EQ(m_journal.starts("A"), 2);
  m_component->update_global_config("not json");
  EXPECT_EQ(m_journal.starts("A"), 3) << "bad JSON clears the settings";
}

TEST_F(script_runner_component, drops_finished_retired_services_at_the_next_rebuild) {
  (void)get("A");
  (void)get("B");  // retires the first A
  m_journal.wait_teardowns_finished("A", 1);
  // A finished teardown does not destroy the service by itself; the retired A is kept until C's
  // request rebuilds. That rebuild retires the second A, which is not yet counted as destroyed.
  EXPECT_EQ(m_journal.destroyed("A"), 0);
  (void)get("C");
  EXPECT_EQ(m_journal.destroyed("A"), 1);
}

TEST_F(script_runner_component, delete_context_returns_once_the_service_is_gone) {
  (void)get("A");
  m_component->delete_context("A");
  EXPECT_EQ(m_journal.destroyed("A"), 1);
  (void)get("A");
  EXPECT_EQ(m_journal.starts("A"), 2);
  m_component->delete_context("unknown");
}

TEST_F(script_runner_component, delete_context_waits_for_a_held_handle_without_the_mutex) {
  auto handle_of_x = get("X");
  std::atomic<bool> deleted{false};
  std::thread deleter([&] {
    m_component->delete_context("X");
    deleted = true;
  });
  // Once the teardown has started, the deleter is waiting for the handle of X. If it held the
  // component's mutex meanwhile, the request for Y would block here.
  m_journal.wait_teardowns_started("X", 1);
  EXPECT_NE(get("Y"), nullptr) << "served while the handle of X is held";
  EXPECT_FALSE(deleted);
  handle_of_x.reset();
  deleter.join();
  EXPECT_EQ(m_journal.destroyed("X"), 1);
}

TEST_F(script_runner_component, a_service_that_cannot_start_raises_its_text_after_two_attempts) {
  try {
    (void)m_component->get_context("A", fake_config("A", 10, true), "", false);
    FAIL() << "no exception";
  } catch (const std::runtime_error& error) {
    EXPECT_STREQ(error.what(), "cannot start A");
  }
  // Each failed attempt counts as a start, but the first-start callback is not run for them.
  EXPECT_EQ(m_journal.starts("A"), 2);
  EXPECT_EQ(m_first_starts, 0);
}

TEST_F(script_runner_component, debug_ports_share_one_context_until_it_is_stopped) {
  auto first = m_component->get_context("A", fake_config("A"), "9229", false);
  auto second = m_component->get_context("A", fake_config("A"), "9230", false);
  EXPECT_EQ(first, second);
  m_component->stop_debug_context("A");
  auto third = m_component->get_context("A", fake_config("A"), "9229", false);
  // `first` is still held, so its address cannot be reused and the comparison does tell a new
  // context.
  EXPECT_NE(third, first);
  m_component->stop_debug_context("unknown");
}

TEST_F(script_runner_component, tear_down_services_waits_for_every_service) {
  (void)get("A");
  (void)get("B");
  m_component->tear_down_services();
  // A was destroyed twice: the one that B's arrival retired and the copy that took its place.
  EXPECT_EQ(m_journal.destroyed("A"), 2);
  EXPECT_EQ(m_journal.destroyed("B"), 1);
}

}  // namespace
}  // namespace script_runner
