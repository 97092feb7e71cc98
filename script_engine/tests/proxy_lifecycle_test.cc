// When proxies go: destroy callbacks run exactly once, on the isolate's cleaner thread, once
// nothing can reach the proxy; closing a context releases what only it held. And the native
// data of proxy values.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "script_engine/tests/engine_test_support.h"
#include "scriptrunner/poly_api.h"

namespace scriptrunner::testing {
namespace {

// Counts destroy calls by data pointer and the threads they ran on.
class Destroyed {
 public:
  static Destroyed& instance() {
    static Destroyed destroyed;
    return destroyed;
  }

  static poly_value callback(poly_thread thread, poly_callback_info info) {
    size_t count = 0;
    void* data = nullptr;
    EXPECT_EQ(poly_get_callback_info(thread, info, &count, nullptr, &data), poly_ok);
    EXPECT_EQ(count, 0u);
    Destroyed& self = instance();
    std::lock_guard lock(self.mutex_);
    self.data_.push_back(data);
    self.threads_.push_back(std::this_thread::get_id());
    self.changed_.notify_all();
    // Neither a throw nor an invalid result reaches anybody.
    EXPECT_EQ(poly_throw_exception(thread, "ignored"), poly_ok);
    return reinterpret_cast<poly_value>(intptr_t{77777});
  }

  void clear() {
    std::lock_guard lock(mutex_);
    data_.clear();
    threads_.clear();
  }

  // Waits until `count` calls were seen (at most a few seconds); the calls seen.
  std::vector<void*> wait_for(size_t count) {
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, std::chrono::seconds(5), [&] { return data_.size() >= count; });
    return data_;
  }

  std::vector<std::thread::id> threads() {
    std::lock_guard lock(mutex_);
    return threads_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<void*> data_;
  std::vector<std::thread::id> threads_;
};

poly_value nothing(poly_thread, poly_callback_info) { return nullptr; }

class poly_proxy_lifecycle : public ContextTest {
 protected:
  void SetUp() override {
    Destroyed::instance().clear();
    ContextTest::SetUp();
    ASSERT_EQ(poly_create_reference(thread_, context_, &shared_context_), poly_ok);
  }

  poly_value proxy(void* data) {
    poly_value made = nullptr;
    EXPECT_EQ(poly_create_proxy_array(thread_, shared_context_, data, nothing, nothing, nothing,
                                      nothing, nullptr, Destroyed::callback, &made),
              poly_ok);
    return made;
  }

  poly_context shared_context_ = nullptr;
  int data_[4] = {};
};

TEST_F(poly_proxy_lifecycle, DestroyRunsOnceOnTheCleanerAfterCollection) {
  ASSERT_EQ(poly_open_handle_scope(thread_), poly_ok);
  (void)proxy(&data_[0]);
  (void)proxy(&data_[0]);  // the same data: destroyed on its own
  poly_value without_destroy = nullptr;
  ASSERT_EQ(poly_create_proxy_array(thread_, shared_context_, &data_[1], nothing, nothing, nothing,
                                    nothing, nullptr, nullptr, &without_destroy),
            poly_ok);
  ASSERT_EQ(poly_close_handle_scope(thread_), poly_ok);
  ASSERT_EQ(poly_system_gc(thread_), poly_ok);

  EXPECT_EQ(Destroyed::instance().wait_for(2), (std::vector<void*>{&data_[0], &data_[0]}));
  for (const auto& thread : Destroyed::instance().threads()) {
    EXPECT_NE(thread, std::this_thread::get_id());
  }
  // Collecting again calls nothing again: the cleaner runs in order, so the next call is that
  // of a proxy released later.
  ASSERT_EQ(poly_system_gc(thread_), poly_ok);
  ASSERT_EQ(poly_open_handle_scope(thread_), poly_ok);
  (void)proxy(&data_[2]);
  ASSERT_EQ(poly_close_handle_scope(thread_), poly_ok);
  ASSERT_EQ(poly_system_gc(thread_), poly_ok);
  EXPECT_EQ(Destroyed::instance().wait_for(3),
            (std::vector<void*>{&data_[0], &data_[0], &data_[2]}));
}

TEST_F(poly_proxy_lifecycle, ClosingAContextReleasesWhatOnlyItHeld) {
  poly_reference kept = nullptr;
  ASSERT_EQ(poly_open_handle_scope(thread_), poly_ok);
  poly_value global = nullptr;
  ASSERT_EQ(poly_context_get_bindings(thread_, context_, "js", &global), poly_ok);
  for (int i = 0; i < 3; ++i) {
    const std::string name = "p" + std::to_string(i);
    ASSERT_EQ(poly_value_put_member(thread_, global, name.c_str(), proxy(&data_[i])), poly_ok);
  }
  ASSERT_EQ(poly_create_reference(thread_, proxy(&data_[3]), &kept), poly_ok);
  ASSERT_EQ(poly_close_handle_scope(thread_), poly_ok);

  // Three proxies only the scripts could reach go with the context; the referenced one waits.
  ASSERT_EQ(poly_context_close(thread_, context_, false), poly_ok);
  std::vector<void*> destroyed = Destroyed::instance().wait_for(3);
  std::sort(destroyed.begin(), destroyed.end());
  EXPECT_EQ(destroyed, (std::vector<void*>{&data_[0], &data_[1], &data_[2]}));
  ASSERT_EQ(poly_delete_reference(thread_, kept), poly_ok);
  EXPECT_EQ(Destroyed::instance().wait_for(4).back(), &data_[3]);
}

TEST_F(poly_proxy_lifecycle, FailedCreations) {
  // A context handle that names an engine: nothing is made, nothing is destroyed.
  poly_engine engine = nullptr;
  ASSERT_EQ(poly_create_engine(thread_, &engine), poly_ok);
  poly_value made = reinterpret_cast<poly_value>(intptr_t{5});
  EXPECT_EQ(poly_create_proxy_array(thread_, engine, &data_[0], nothing, nothing, nothing, nothing,
                                    nullptr, Destroyed::callback, &made),
            poly_generic_failure);
  EXPECT_EQ(made, reinterpret_cast<poly_value>(intptr_t{5}));
  // Without an open scope the proxy exists but cannot be handed out: it is destroyed later.
  ASSERT_EQ(poly_close_handle_scope(thread_), poly_ok);
  EXPECT_EQ(poly_create_proxy_array(thread_, shared_context_, &data_[1], nothing, nothing, nothing,
                                    nothing, nullptr, Destroyed::callback, &made),
            poly_generic_failure);
  EXPECT_EQ(last_error(thread_), "Cannot create handle with empty frame stack");
  ASSERT_EQ(poly_system_gc(thread_), poly_ok);
  EXPECT_EQ(Destroyed::instance().wait_for(1), std::vector<void*>{&data_[1]});
  ASSERT_EQ(poly_open_handle_scope(thread_), poly_ok);
}

TEST_F(poly_proxy_lifecycle, TeardownRunsTheRemainingDestroyCalls) {
  (void)proxy(&data_[2]);
  ASSERT_EQ(poly_detach_all_threads_and_tear_down_isolate(thread_), 0);
  thread_ = nullptr;
  EXPECT_EQ(Destroyed::instance().wait_for(0), std::vector<void*>{&data_[2]});
}

std::atomic<int> iterator_calls{0};

poly_value count_iterator_call(poly_thread, poly_callback_info) {
  ++iterator_calls;
  return nullptr;
}

TEST_F(poly_proxy_lifecycle, AnIteratorFunctionKeepsItsArrayProxyAlive) {
  iterator_calls = 0;
  ASSERT_EQ(poly_open_handle_scope(thread_), poly_ok);
  poly_value made = nullptr;
  ASSERT_EQ(poly_create_proxy_array(thread_, shared_context_, &data_[0], nothing, nothing, nothing,
                                    nothing, count_iterator_call, Destroyed::callback, &made),
            poly_ok);
  poly_value global = nullptr;
  ASSERT_EQ(poly_context_get_bindings(thread_, context_, "js", &global), poly_ok);
  ASSERT_EQ(poly_value_put_member(thread_, global, "p", made), poly_ok);
  ASSERT_EQ(poly_close_handle_scope(thread_), poly_ok);
  // Only the iterator function still leads to the proxy.
  ASSERT_EQ(eval(thread_, context_, "globalThis.f = p[Symbol.iterator]; delete globalThis.p;"),
            poly_ok);
  ASSERT_EQ(poly_system_gc(thread_), poly_ok);
  EXPECT_EQ(eval(thread_, context_, "f()"), poly_ok);
  EXPECT_EQ(iterator_calls.load(), 1);

  // The cleaner runs in order: had the proxy gone at the first collection, its destroy call
  // would come before that of a proxy released after it.
  ASSERT_EQ(poly_open_handle_scope(thread_), poly_ok);
  (void)proxy(&data_[1]);
  ASSERT_EQ(poly_close_handle_scope(thread_), poly_ok);
  ASSERT_EQ(poly_system_gc(thread_), poly_ok);
  EXPECT_EQ(Destroyed::instance().wait_for(1), std::vector<void*>{&data_[1]});
  ASSERT_EQ(eval(thread_, context_, "delete globalThis.f"), poly_ok);
  ASSERT_EQ(poly_system_gc(thread_), poly_ok);
  EXPECT_EQ(Destroyed::instance().wait_for(2), (std::vector<void*>{&data_[1], &data_[0]}));
}

poly_value open_file(poly_thread, poly_callback_info) { return nullptr; }

TEST_F(poly_proxy_lifecycle, NativeDataOfProxyValues) {
  const auto data_of = [&](poly_value value, void** data) {
    return poly_value_get_native_data(thread_, value, data);
  };
  void* data = &data_[3];
  ASSERT_EQ(data_of(proxy(&data_[0]), &data), poly_ok);
  EXPECT_EQ(data, &data_[0]);
  ASSERT_EQ(data_of(proxy(nullptr), &data), poly_ok);
  EXPECT_EQ(data, nullptr);

  poly_value object = nullptr;
  ASSERT_EQ(poly_create_proxy_object(thread_, shared_context_, &data_[1], nullptr, nullptr, nullptr,
                                     nullptr, nullptr, nullptr, &object),
            poly_ok);
  poly_value iterator = nullptr;
  ASSERT_EQ(poly_create_proxy_iterator(thread_, shared_context_, &data_[2], nullptr, nullptr,
                                       nullptr, &iterator),
            poly_ok);
  ASSERT_EQ(data_of(object, &data), poly_ok);
  EXPECT_EQ(data, &data_[1]);
  ASSERT_EQ(data_of(iterator, &data), poly_ok);
  EXPECT_EQ(data, &data_[2]);

  // A byte channel is a host object, not a proxy; neither are plain values and functions.
  poly_value channel = nullptr;
  ASSERT_EQ(poly_create_proxy_seekable_byte_channel(thread_, shared_context_, &data_[0], nullptr,
                                                    nullptr, nullptr, nullptr, nullptr, nullptr,
                                                    nullptr, nullptr, nullptr, &channel),
            poly_ok);
  poly_value function = nullptr;
  ASSERT_EQ(poly_create_function(thread_, context_, open_file, &data_[0], &function), poly_ok);
  data = &data_[3];
  for (poly_value refused : {channel, function, value_of("42"), value_of("'text'")}) {
    EXPECT_EQ(data_of(refused, &data), poly_generic_failure);
  }
  EXPECT_EQ(data, &data_[3]);
  EXPECT_EQ(data_of(nullptr, &data), poly_generic_failure);
  EXPECT_EQ(last_error(thread_), "value must be not be null");
}

}  // namespace
}  // namespace scriptrunner::testing
