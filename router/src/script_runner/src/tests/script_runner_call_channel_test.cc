/*
 * Drives a CallChannel from both sides: the test calls execute() as a caller would, while a
 * scripted run thread takes the statements and queues the results their text asks for. The run
 * thread notes each statement before acting on it, so a test can wait for a statement to be taken
 * instead of sleeping. A gate holds a "wait:" statement in progress while the test looks at the
 * channel or lets the caller time out. The last test has no run thread and reports the setup
 * itself.
 */
#include "script_runner_call_channel.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "tests/error_text.h"
#include "router/harness/logging.h"
#include "script_runner_errors.h"

namespace script_runner {
namespace {

using namespace std::chrono_literals;

// A run thread that acts out each statement's text:
//   "ok:T" gives the result T; "fail:T" an Error T and then an Ok "undefined", as a failing
//   call does; "hang" no result (a promise that never settles); "wait:T" the result T once
//   the test opens the gate; "exhaust" a ResourceExhausted result.
class ScriptedRunThread {
 public:
  // Returns only after run() has reported the setup, because the channel refuses calls before
  // that. The thread starts in the body, when the mutex and the other members it uses exist.
  explicit ScriptedRunThread(CallChannel* channel) : m_channel(channel) {
    m_thread = std::thread([this] { run(); });
    m_channel->wait_for_setup();
  }
  // The thread is no longer joinable when a test has called join() itself. request_stop() does not
  // open the gate, so a statement waiting there must be let through first or this join blocks.
  ~ScriptedRunThread() {
    if (m_thread.joinable()) {
      m_channel->request_stop();
      m_thread.join();
    }
  }

  void open_gate() {
    std::lock_guard lock(m_mutex);
    // The gate is not closed again: later "wait:" statements pass straight through.
    m_gate_open = true;
    m_changed.notify_all();
  }

  void wait_until_taken(std::size_t count) {
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [&] { return m_taken.size() >= count; });
  }

  std::vector<std::string> taken() {
    std::lock_guard lock(m_mutex);
    return m_taken;
  }

  void join() { m_thread.join(); }

 private:
  void run() {
    m_channel->report_setup(true);
    while (const auto code = m_channel->take_statement()) {
      {
        // This lock has a scope of its own because act() locks the same mutex for "wait:" and
        // would deadlock if it were still held.
        std::lock_guard lock(m_mutex);
        m_taken.push_back(code->statement);
        m_changed.notify_all();
      }
      act(code->statement);
      m_channel->statement_evaluated();
    }
  }

  void act(const std::string& statement) {
    // For "ok:42" the colon is at 2 and the text is "42". Without a colon find() gives npos, npos
    // + 1 wraps to 0 and the whole statement is kept; "hang" then matches no branch and queues
    // nothing.
    const std::string text = statement.substr(statement.find(':') + 1);
    if (statement.starts_with("ok:")) {
      m_channel->queue_result(ResultState::Ok, text);
    } else if (statement.starts_with("fail:")) {
      m_channel->queue_result(ResultState::Error, text);
      m_channel->queue_result(ResultState::Ok, "undefined");
    } else if (statement.starts_with("wait:")) {
      std::unique_lock lock(m_mutex);
      m_changed.wait(lock, [this] { return m_gate_open; });
      // Released so that the channel is not called with m_mutex held.
      lock.unlock();
      m_channel->queue_result(ResultState::Ok, text);
    } else if (statement == "exhaust") {
      m_channel->queue_result(ResultState::ResourceExhausted, "heap");
    }
  }

  CallChannel* m_channel;
  std::mutex m_mutex;
  std::condition_variable m_changed;
  bool m_gate_open = false;
  std::vector<std::string> m_taken;
  std::thread m_thread;
};

class js_execute_channel : public ::testing::Test {
 protected:
  // An empty timeout waits without a limit; the default gives up after 30 s when no result comes.
  std::string call(const std::string& statement, std::optional<std::chrono::milliseconds> timeout =
                                                     std::chrono::milliseconds(30'000)) {
    return m_channel.execute(statement, timeout, ResultType::Json, m_callbacks);
  }

  // Declared before m_run and so destroyed after it: the run thread is joined while the channel
  // still exists.
  CallChannel m_channel{50ms};
  ScriptedRunThread m_run{&m_channel};
  int m_timeouts = 0;
  GlobalCallbacks m_callbacks = with_timeout_counter(&m_timeouts);

 private:
  static GlobalCallbacks with_timeout_counter(int* count) {
    GlobalCallbacks callbacks;
    callbacks.timeout_notification = [count] { ++*count; };
    return callbacks;
  }
};

using test::error_text;

TEST_F(js_execute_channel, gives_ok_and_error_results) {
  EXPECT_EQ(call("ok:42"), "42");
  EXPECT_EQ(error_text<std::runtime_error>([&] { call("fail:x"); }), "x");
  EXPECT_EQ(call("ok:good"), "good") << "the failing call's second result is not handed on";
  EXPECT_TRUE(m_channel.is_idle());
}

// The call gives up after 50 ms while the gate keeps its statement running. Its result "late"
// comes once the gate opens and must not reach the next caller. The log is asked with a limit of 0
// ms, so the line has to be there by the time "ok:next" has returned.
TEST_F(js_execute_channel, a_timeout_notifies_once_and_leaves_the_context_busy_until_it_ends) {
  quarn_harness::LogCapture log;
  EXPECT_EQ(error_text<TimeoutError>([&] { call("wait:late", 50ms); }), "Timeout");
  EXPECT_EQ(m_timeouts, 1);
  EXPECT_FALSE(m_channel.wait_for_idle()) << "its statement still runs";
  m_run.open_gate();
  EXPECT_TRUE(m_channel.wait_for_idle());
  EXPECT_EQ(call("ok:next"), "next");
  EXPECT_TRUE(log.wait_for("script_runner_plugin", "Releasing stalled result... late", 0ms));
}

// "wait:a" occupies the run thread, so "ok:b" is still queued when its caller gives up at once.
// Both calls count as timeouts, yet only "wait:a" and "ok:c" are taken.
TEST_F(js_execute_channel, a_statement_whose_caller_gave_up_before_it_started_does_not_run) {
  EXPECT_THROW(call("wait:a", 50ms), TimeoutError);
  EXPECT_THROW(call("ok:b", 0ms), TimeoutError);
  m_run.open_gate();
  EXPECT_EQ(call("ok:c"), "c");
  EXPECT_EQ(m_run.taken(), (std::vector<std::string>{"wait:a", "ok:c"}));
  EXPECT_EQ(m_timeouts, 2);
}

TEST_F(js_execute_channel, a_zero_timeout_does_not_wait) {
  EXPECT_THROW(call("hang", 0ms), TimeoutError);
  EXPECT_EQ(m_timeouts, 1);
}

TEST_F(js_execute_channel, a_statement_without_a_result_never_ends) {
  EXPECT_THROW(call("hang", 200ms), TimeoutError);
  // Makes sure that the statement did start; one given up before its start would not run at all
  // and would show nothing about a missing result.
  m_run.wait_until_taken(1);
  EXPECT_FALSE(m_channel.wait_for_idle()) << "a promise that never settles never ends";
}

TEST_F(js_execute_channel, an_exhausted_heap_stops_the_context_for_good) {
  EXPECT_EQ(error_text<MemoryError>([&] { call("exhaust"); }), "heap");
  // Returns without a request_stop(), which shows that the exhausted heap alone ended the run
  // loop. Setting Idle afterwards does not bring the context back.
  m_run.join();
  EXPECT_FALSE(m_channel.is_idle());
  m_channel.set_processing_state(ProcessingState::Idle);
  EXPECT_FALSE(m_channel.is_idle());
  EXPECT_FALSE(m_channel.wait_for_idle());
  EXPECT_EQ(error_text<std::runtime_error>([&] { call("ok:1"); }), k_context_not_running);
}

TEST_F(js_execute_channel, a_stop_wakes_a_caller_waiting_without_a_limit) {
  std::string text;
  std::thread caller([&] { text = error_text<std::runtime_error>([&] { call("hang", {}); }); });
  // Once the statement is taken, its caller is inside execute(), so the stop meets a waiting call
  // and not one refused on entry.
  m_run.wait_until_taken(1);
  m_channel.request_stop();
  caller.join();
  EXPECT_EQ(text, k_context_not_running);
}

TEST_F(js_execute_channel, callers_without_a_limit_each_get_their_own_result) {
  std::vector<std::thread> callers;
  std::vector<std::string> results(8);
  for (std::size_t i = 0; i < results.size(); ++i) {
    // `i` is captured by value as the loop changes it. Each thread writes its own element of a
    // vector that is not resized, so the results need no lock.
    callers.emplace_back([&, i] { results[i] = call("ok:" + std::to_string(i), {}); });
  }
  for (auto& caller : callers) caller.join();
  for (std::size_t i = 0; i < results.size(); ++i) EXPECT_EQ(results[i], std::to_string(i));
}

TEST_F(js_execute_channel, callbacks_belong_to_the_running_call_while_its_caller_waits) {
  EXPECT_FALSE(m_channel.callbacks().has_value());
  std::atomic<bool> seen{false};
  m_callbacks.current_user_id = [] { return std::optional<std::string>("u"); };
  std::thread caller([&] { (void)call("wait:x"); });
  // From here until the gate opens the call is in progress, which keeps its callbacks readable
  // from this thread.
  m_run.wait_until_taken(1);
  const auto callbacks = m_channel.callbacks();
  ASSERT_TRUE(callbacks.has_value());
  EXPECT_EQ(callbacks->current_user_id(), "u");
  m_run.open_gate();
  caller.join();
  EXPECT_FALSE(m_channel.callbacks().has_value()) << "cleared when execute returns";
}

TEST(js_execute_channel_setup, refuses_calls_before_and_after_a_failed_setup) {
  CallChannel channel{10ms};
  EXPECT_EQ(error_text<std::runtime_error>(
                [&] { channel.execute("ok:1", 10ms, ResultType::Json, {}); }),
            k_context_not_running);
  channel.report_setup(false);
  EXPECT_FALSE(channel.wait_for_setup());
  // This call has no limit, so it returns only because a failed setup refuses it without waiting.
  EXPECT_EQ(error_text<std::runtime_error>(
                [&] { channel.execute("ok:1", {}, ResultType::Json, {}); }),
            k_context_not_running);
}

}  // namespace
}  // namespace script_runner
