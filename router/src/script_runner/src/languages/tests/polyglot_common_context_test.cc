// The common context over real isolates, with the recording subclass.

#include "languages/polyglot_common_context.h"

#include <signal.h>
#include <unistd.h>

#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "languages/tests/recording_common_context.h"
#include "utils/polyglot_scope.h"
#include "utils/polyglot_store.h"
#include "utils/polyglot_utils.h"

namespace shcore::polyglot {
namespace {

using test::Recording_common_context;
using Argv = std::vector<std::optional<std::string>>;

constexpr int64_t k_mebibyte = int64_t{1} << 20;

// A context of the common context's isolate, made on its thread.
poly_context make_context(const Polyglot_common_context& common) {
  // EXPECT is used because gtest's ASSERT macros need a function that returns void; after a
  // failure the helper carries on and may return null.
  poly_context_builder builder = nullptr;
  EXPECT_EQ(poly_create_context_builder(common.thread(), nullptr, 0, &builder), poly_ok);
  // The engine is null unless the context was asked for one, as TwoIsolatesLiveInOneProcess
  // checks.
  if (common.engine() != nullptr) {
    EXPECT_EQ(poly_context_builder_engine(common.thread(), builder, common.engine()), poly_ok);
  }
  poly_context context = nullptr;
  EXPECT_EQ(poly_context_builder_build(common.thread(), builder, &context), poly_ok);
  return context;
}

// The result is a handle of the isolate's thread, so callers here hold a Polyglot_scope around
// both this call and their use of the value.
poly_value eval(const Polyglot_common_context& common, poly_context context,
                const std::string& code) {
  poly_value result = nullptr;
  EXPECT_EQ(poly_context_eval(common.thread(), context, "js", "c.js", code.c_str(), &result),
            poly_ok)
      << code;
  return result;
}

TEST(binding_common, MaximumHeapAloneGivesOneArgument) {
  Recording_common_context common;
  common.initialize({.maximum_heap_size = 512});
  ASSERT_TRUE(common.isolate_params());
  // The count includes the empty first slot, so one option gives 2.
  EXPECT_EQ(common.isolate_params()->argc, 2);
  EXPECT_EQ(common.isolate_params()->argv, (Argv{std::nullopt, "-Xmx512m"}));
  // The isolate need not report exactly what was asked: for 512 MiB, anything from 409.6 to 563.2
  // MiB passes.
  EXPECT_GE(common.maximum_heap(), 512 * k_mebibyte * 8 / 10);
  EXPECT_LE(common.maximum_heap(), 512 * k_mebibyte * 11 / 10);
  common.finalize();
}

TEST(binding_common, AllThreeSizesInTheirOrder) {
  Recording_common_context common;
  common.initialize(
      {.initial_heap_size = 64, .maximum_heap_size = 256, .young_generation_size = 16});
  ASSERT_TRUE(common.isolate_params());
  EXPECT_EQ(common.isolate_params()->argc, 4);
  // Initial, maximum, then young generation, after the empty slot: four arguments in all.
  EXPECT_EQ(common.isolate_params()->argv, (Argv{std::nullopt, "-Xms64m", "-Xmx256m", "-Xmn16m"}));
  common.finalize();
}

TEST(binding_common, NoSizesMakeNoParameterRecord) {
  Recording_common_context common;
  common.initialize({});
  EXPECT_NE(common.isolate(), nullptr);
  EXPECT_FALSE(common.isolate_params());
  // Without parameters the isolate still has a maximum heap of its own to report.
  EXPECT_GT(common.maximum_heap(), 0);
  common.finalize();
}

TEST(binding_common, HeapUsageFollowsTheCounters) {
  Recording_common_context common;
  EXPECT_TRUE(std::isnan(common.get_heap_usage_percent()));
  EXPECT_EQ(common.get_gc_status(), "Unknown");

  common.initialize({.maximum_heap_size = 256});
  // Exactly zero, not NaN: the counters exist now, but no collection has been asked for yet.
  EXPECT_EQ(common.get_heap_usage_percent(), 0.0);
  EXPECT_EQ(common.get_gc_status(), "Idle");
  {
    Polyglot_scope scope(common.thread());
    const poly_context context = make_context(common);
    // The arrays hang from a global so the collection below cannot reclaim them. Eight arrays of
    // 65536 fractional numbers come to about 4 MiB at eight bytes each, well above zero and far
    // below the 256 MiB limit.
    eval(common, context,
         "globalThis.kept = [];"
         "for (let i = 0; i < 8; ++i) kept.push(new Array(65536).fill(i + 0.5));");
    ASSERT_EQ(poly_system_gc(common.thread()), poly_ok);
    const double percent = common.get_heap_usage_percent();
    EXPECT_TRUE(std::isfinite(percent));
    EXPECT_GT(percent, 0.0);
    EXPECT_LT(percent, 100.0);
    EXPECT_EQ(common.get_gc_status(), "Idle");
    // The context is closed and the scope ends before finalize() takes the isolate away.
    EXPECT_EQ(poly_context_close(common.thread(), context, true), poly_ok);
  }
  common.finalize();
  // The counters went with the isolate.
  EXPECT_TRUE(std::isnan(common.get_heap_usage_percent()));
  EXPECT_EQ(common.get_gc_status(), "Unknown");
}

TEST(binding_common, TwoIsolatesLiveInOneProcess) {
  Recording_common_context first({.with_engine = true});
  Recording_common_context second;
  first.initialize({.maximum_heap_size = 128});
  second.initialize({.maximum_heap_size = 128});
  EXPECT_NE(first.isolate(), second.isolate());
  EXPECT_NE(first.engine(), nullptr);
  EXPECT_EQ(second.engine(), nullptr);
  {
    // Each scope is opened on the thread of its own isolate, and values are made and read on that
    // same thread.
    Polyglot_scope first_scope(first.thread());
    EXPECT_EQ(to_int(first.thread(), eval(first, make_context(first), "6 * 7")), 42);
  }
  {
    Polyglot_scope second_scope(second.thread());
    EXPECT_EQ(to_string(second.thread(), eval(second, make_context(second), "'two'")), "two");
  }
  first.finalize();
  second.finalize();
  // finalize() also clears the engine pointer, so a finished context does not expose a stale one.
  EXPECT_EQ(first.engine(), nullptr);
}

TEST(binding_common, FinalizeWithoutAnIsolateSkipsTheTeardown) {
  Recording_common_context common;
  common.finalize();
  // An empty log shows that no recorded teardown step ran.
  EXPECT_EQ(common.log_text(), "");
  EXPECT_EQ(common.isolate(), nullptr);
}

TEST(binding_common, StoreKeptPastFinalizeMakesNoEngineCall) {
  auto common = std::make_unique<Recording_common_context>();
  common->initialize({});
  // Declared outside the scope so that it outlives the scope, the isolate and the context object
  // in turn.
  Store kept;
  {
    Polyglot_scope scope(common->thread());
    const poly_context context = make_context(*common);
    kept = Store(common->thread(), eval(*common, context, "({a: 1})"));
  }
  // The value must survive the end of the scope; otherwise the reset below would prove nothing.
  ASSERT_TRUE(kept);
  common->finalize();
  common.reset();
  // By now both isolate and context object are gone, so the reset has to empty the store without
  // using the thread it was made with.
  kept.reset(true);
  EXPECT_FALSE(kept);
}

// The crash path in a child process: a segmentation fault that the handler hands to the
// library reaches the log, then fatal_error, and the process ends with status 99.
Recording_common_context* crashing = nullptr;

// A signal handler receives no user argument, so the context comes from the global pointer, which
// crash() sets before installing the handler.
void hand_crash_to_library(int, siginfo_t* info, void* context) {
  poly_handle_segfault_in_thread(crashing->thread(), info, context);
}

[[noreturn]] void crash() {
  // Output goes to stderr because that is where a death test looks for its expected text. The
  // object is not deleted, as the process ends here.
  crashing = new Recording_common_context({.echo_to_stderr = true});
  crashing->initialize({});
  struct sigaction action {};
  action.sa_sigaction = hand_crash_to_library;
  // SA_SIGINFO selects the three-argument handler, which supplies the signal details and machine
  // context that the library call needs.
  action.sa_flags = SA_SIGINFO;
  sigemptyset(&action.sa_mask);
  ::sigaction(SIGSEGV, &action, nullptr);
  ::raise(SIGSEGV);
  // Reached only if the handler returns; status 1 then fails the test, which expects 99.
  _exit(1);
}

TEST(binding_common_death, CrashReachesLogThenFatalErrorThenExit99) {
  // This style runs the test binary afresh for the child instead of continuing from a bare fork,
  // which would copy only the calling thread.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The pattern leaves the rest of the log line open but wants fatal_error on the very next line,
  // which fixes the order of the two.
  EXPECT_EXIT(crash(), ::testing::ExitedWithCode(99),
              "log: Segmentation fault: signal 11[^\n]*\nfatal_error\n");
}

}  // namespace
}  // namespace shcore::polyglot
