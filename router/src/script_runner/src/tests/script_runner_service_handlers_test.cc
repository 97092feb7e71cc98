/*
 * Checks ServiceHandlers and its factory against fake contexts, a chosen memory size and a clock
 * that moves only when a test moves it. The fixture owns the clock and the context settings, and
 * the services it builds refer back to both, so a service must be gone before the fixture is. A
 * test typically builds a service, calls init, takes contexts from it and then checks return
 * values, the fixture's counters or the captured log.
 */
#include "script_runner_service_handlers.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "router/harness/logging.h"
#include "script_runner_service_handlers_factory.h"
#include "tests/fake_contexts.h"

namespace script_runner {
namespace {

using namespace std::chrono_literals;
using test::fake;
using test::FakeContext;
using test::FakeContextFactory;

class script_runner_service : public ::testing::Test {
 protected:
  ServiceHandlers::Surroundings surroundings(std::uint64_t memory_mb = 16384) {
    // The shift turns mebibytes into bytes: the default 16384 becomes 17179869184.
    return {.physical_memory = [memory_mb] { return memory_mb << 20; },
            .now = [this] { return std::chrono::system_clock::time_point(m_now.load()); },
            .contexts = [this](CommonContext*) {
              return std::make_shared<FakeContextFactory>(&m_contexts);
            }};
  }

  std::unique_ptr<ServiceHandlers> service(ServiceHandlerConfig config = {},
                                           std::uint64_t memory_mb = 16384) {
    return std::make_unique<ServiceHandlers>(config, surroundings(memory_mb));
  }

  // Starts a day past the epoch, so a service that was never asked reports 86400 idle seconds and
  // cannot be mistaken for one asked just now, which reports 0.
  std::atomic<std::chrono::system_clock::duration> m_now{std::chrono::hours(24)};
  FakeContextFactory::Settings m_contexts;
};

TEST_F(script_runner_service, serves_pooled_and_debug_contexts) {
  auto runtime = service();
  ASSERT_TRUE(runtime->init());
  EXPECT_EQ(runtime->error(), "");
  auto pooled = runtime->get_context("");
  EXPECT_EQ(pooled->get()->id(), 0u);
  auto debug = runtime->get_context("9229");
  EXPECT_EQ(runtime->get_context("9230"), debug) << "one debug context whatever the port";
  runtime->release_debug_context();
  // The test still holds the released context, so the new one cannot reuse its address and the
  // comparison of the two stays meaningful.
  EXPECT_NE(runtime->get_context("9229"), debug);
  EXPECT_EQ(m_contexts.debug_contexts, 2);
}

TEST_F(script_runner_service, refuses_requests_before_it_started) {
  auto runtime = service();
  try {
    (void)runtime->get_context("");
    FAIL() << "no exception";
  } catch (const std::runtime_error& error) {
    EXPECT_STREQ(error.what(), k_fatal_error_prevents_usage);
  }
}

TEST_F(script_runner_service, counts_idle_time_from_the_last_request) {
  auto runtime = service();
  EXPECT_EQ(runtime->idle_time(), 24u * 3600) << "never asked: since the clock's epoch";
  ASSERT_TRUE(runtime->init());
  (void)runtime->get_context("");
  EXPECT_EQ(runtime->idle_time(), 0u);
  m_now = m_now.load() + 61s;
  EXPECT_EQ(runtime->idle_time(), 61u);
  ServiceHandlers copy(*runtime);
  EXPECT_EQ(copy.idle_time(), 24u * 3600 + 61) << "a copy was never asked";
}

TEST_F(script_runner_service, memory_settings) {
  ServiceHandlerConfig config;
  EXPECT_EQ(service(config)->memory_units(), 10u);
  config.memory_units = 30;
  EXPECT_EQ(service(config)->memory_units(), 30u);

  quarn_harness::LogCapture log;
  config.max_heap_size = 100;
  ASSERT_TRUE(service(config)->init());
  // A limit that is too low is only warned about: init still succeeds, and the zero timeout
  // expects the message to be there already.
  EXPECT_TRUE(log.wait_for("script_runner_plugin",
                           "The configured maximumRamUsage=100 is lower than the minimum", 0ms));
  auto shared = service(config);
  shared->set_max_heap_size(204);
  ASSERT_TRUE(shared->init());
  EXPECT_TRUE(log.wait_for("script_runner_plugin", "The maximumRamUsage share 204 is lower", 0ms));
}

TEST_F(script_runner_service, teardown_stops_the_debug_context_and_waits_for_pooled_ones) {
  auto runtime = service();
  ASSERT_TRUE(runtime->init());
  auto debug = runtime->get_context("9229");
  auto pooled = runtime->get_context("");
  runtime->teardown();
  std::atomic<bool> destroyed{false};
  // Destruction waits for the pooled context that this thread still holds, so it has to run on
  // another thread; joining before pooled is reset would hang the test.
  std::thread destroyer([&] {
    runtime.reset();
    destroyed = true;
  });
  EXPECT_FALSE(destroyed);
  pooled.reset();
  destroyer.join();
  // The test's own reference keeps the debug context readable after the service is gone.
  EXPECT_EQ(fake(debug->get()).state(), FakeContext::State::Stopped)
      << "the debug context's run thread ended before the engine went";
  debug.reset();
}

TEST_F(script_runner_service, the_factory_copies_configurations_and_reports_teardowns) {
  ServiceHandlersFactory factory(surroundings());
  ServiceHandlerConfig config;
  config.memory_units = 7;
  auto original = factory.create(config);
  EXPECT_EQ(factory.copy(*original)->memory_units(), 7u);
  ASSERT_TRUE(original->init());
  auto debug = original->get_context("1");
  EXPECT_EQ(factory.take_debug_context(*original), debug);
  // Taking the context removes it from the service, so a second call finds none.
  EXPECT_EQ(factory.take_debug_context(*original), nullptr);
  EXPECT_FALSE(factory.teardown_finished(*original));
  original->teardown();
  original.reset();  // joins the teardown
}

}  // namespace
}  // namespace script_runner
