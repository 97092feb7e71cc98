// The component, service handlers, pools and contexts together over real isolates.

#include "script_runner_component.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "script_runner_common_context.h"
#include "script_runner_context_pool.h"
#include "script_runner_javascript.h"
#include "script_runner_javascript_context.h"
#include "script_runner_javascript_context_factory.h"
#include "script_runner_service_handlers_factory.h"

namespace script_runner {
namespace {

using namespace std::chrono_literals;

constexpr auto k_grace = 300ms;

// The language of a context, to run statements that need no module.
JavaScript& language_of(const std::shared_ptr<IContextHandle>& handle) {
  return dynamic_cast<JavaScriptContext*>(handle->get())->language();
}

template <typename Error>
std::string error_text(const std::function<void()>& action) {
  try {
    action();
  } catch (const Error& error) {
    return error.what();
  }
  return "(no exception)";
}

class script_runner_e2e : public ::testing::Test {
 protected:
  static ServiceHandlers::Surroundings short_grace() {
    ServiceHandlers::Surroundings surroundings = ServiceHandlers::default_surroundings();
    surroundings.contexts = [](CommonContext* common_context) -> std::shared_ptr<IContextFactory> {
      return std::make_shared<JavaScriptContextFactory>(common_context, k_grace);
    };
    return surroundings;
  }

  std::unique_ptr<ScriptRunnerComponent> m_component = std::make_unique<ScriptRunnerComponent>(
      std::make_unique<ServiceHandlersFactory>(short_grace()));
  GlobalCallbacks m_callbacks;
};

TEST_F(script_runner_e2e, two_debug_ports_give_one_context) {
  auto first = m_component->get_context("svc", {}, "9229", false);
  auto second = m_component->get_context("svc", {}, "9230", false);
  EXPECT_EQ(first, second);
  EXPECT_EQ(language_of(first).execute("Promise.resolve(3)", 0, ResultType::Text, m_callbacks),
            "3");
  m_component->stop_debug_context("svc");
  EXPECT_NE(m_component->get_context("svc", {}, "9229", false), first);
}

TEST_F(script_runner_e2e, a_deleted_service_fails_a_held_debug_context) {
  auto debug = m_component->get_context("svc", {}, "9229", false);
  std::string waiting_call;
  std::thread caller([&] {
    waiting_call = error_text<std::runtime_error>([&] {
      language_of(debug).execute("new Promise(() => {})", 0, ResultType::Json, m_callbacks);
    });
  });
  // Waiting (without a limit) or not yet, the call fails once the service goes.
  m_component->delete_context("svc");
  caller.join();
  EXPECT_EQ(waiting_call, k_context_not_running);
  EXPECT_EQ(error_text<std::runtime_error>(
                [&] { language_of(debug).execute("1", 0, ResultType::Json, m_callbacks); }),
            k_context_not_running);
  debug.reset();
  m_component.reset();
}

TEST_F(script_runner_e2e, delete_context_ends_a_context_that_runs_forever) {
  auto handle = m_component->get_context("svc", {}, "", false);
  EXPECT_THROW(language_of(handle).execute("for(;;){}", 100, ResultType::Json, m_callbacks),
               TimeoutError);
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
  auto handle_of_y = m_component->get_context("Y", {}, "", false);
  EXPECT_NE(handle_of_y, nullptr);
  EXPECT_FALSE(deleted);
  handle_of_x.reset();
  deleter.join();
}

TEST(script_runner_e2e_pool, a_context_whose_heap_ran_out_is_replaced) {
  CommonContext common(nullptr, {}, nullptr, {.maximum_heap_size = 64});
  ASSERT_TRUE(common.start());
  ContextPool pool(std::make_shared<JavaScriptContextFactory>(&common, k_grace));
  auto handle = pool.get_context();
  EXPECT_THROW(language_of(handle).execute(
                   "(() => { const a = []; for (;;) a.push(new Array(1000).fill(1)); })()",
                   60'000, ResultType::Json, {}),
               MemoryError);
  handle.reset();
  auto replacement = pool.get_context();
  EXPECT_EQ(replacement->get()->id(), 1u);
  EXPECT_EQ(language_of(replacement).execute("1 + 1", 60'000, ResultType::Text, {}), "2");
  replacement.reset();
  pool.teardown();
}

TEST(script_runner_e2e_exit, a_program_that_leaves_a_service_running_exits_cleanly) {
  // The child starts afresh: engine threads do not survive a fork.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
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
