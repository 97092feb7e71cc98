/*
 * Starts CommonContext objects and checks what start(), failed() and error() report. The derived
 * context replaces two steps: create_engine() can throw, and finalize() notes the name of the
 * thread it runs on, which shows where the teardown took place.
 */
#include "script_runner_common_context.h"

#include <pthread.h>

#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

namespace script_runner {
namespace {

std::string thread_name() {
  // Linux limits a thread name to 16 bytes with its terminator, so no name is cut.
  char name[16] = "";
  pthread_getname_np(pthread_self(), name, sizeof name);
  return name;
}

// Records on which thread the isolate went, and can fail to make its engine.
class Observed_common_context : public CommonContext {
 public:
  explicit Observed_common_context(bool engine_fails = false)
      : CommonContext(nullptr, {}, shcore::make_dict(), {}), m_engine_fails(engine_fails) {}
  // Called here and not left to the base destructor, where finalize() would no longer reach this
  // class and its members would be gone.
  ~Observed_common_context() override { finish(); }

  poly_engine create_engine() override {
    if (m_engine_fails) throw std::runtime_error("no engine today");
    return CommonContext::create_engine();
  }
  void finalize() override {
    CommonContext::finalize();
    *m_finalized_on = thread_name();
  }

  void report_finalize_to(std::string* thread) { m_finalized_on = thread; }

 private:
  bool m_engine_fails;
  std::string m_own_record;
  // Points at the context's own string until a test redirects it, so finalize() has a place to
  // write in either case.
  std::string* m_finalized_on = &m_own_record;
};

TEST(js_runloop_common_context, starts_and_tears_the_isolate_down_on_its_own_thread) {
  // Declared outside the block because the context writes to it while being destroyed at the
  // block's end.
  std::string finalized_on;
  {
    Observed_common_context common;
    common.report_finalize_to(&finalized_on);
    ASSERT_TRUE(common.start());
    EXPECT_FALSE(common.failed());
    EXPECT_EQ(common.error(), "");
    EXPECT_NE(common.engine(), nullptr);
    EXPECT_TRUE(finalized_on.empty());
  }
  EXPECT_EQ(finalized_on, "Jit-Common");
}

TEST(js_runloop_common_context, any_exception_while_coming_up_fails_the_start_with_its_text) {
  Observed_common_context common(true);
  EXPECT_FALSE(common.start());
  EXPECT_TRUE(common.failed());
  EXPECT_EQ(common.error(), "no engine today");
}

TEST(js_runloop_common_context, a_plain_common_context_starts_and_goes) {
  CommonContext common(nullptr, {}, nullptr, {.maximum_heap_size = 256});
  ASSERT_TRUE(common.start());
  EXPECT_GT(common.maximum_heap(), 0);
  const auto config = common.gc_config();
  EXPECT_EQ(config.interval, 10);
  EXPECT_EQ(config.first_event_threshold, std::nullopt);
  EXPECT_EQ(config.second_event_threshold, 10u);
}

}  // namespace
}  // namespace script_runner
