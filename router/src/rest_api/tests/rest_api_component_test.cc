// The dispatcher of RestApiComponent driven in process, without the HTTP server: paths
// added and removed while requests run on other threads.

#include "router/src/rest_api/rest_api_component.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace rest_api_test {
namespace {

// A GET whose target equals its path, so it has no query. Of the reply only the status is kept; 0
// means that none was sent.
class FakeRequest : public HttpRequest {
 public:
  explicit FakeRequest(std::string path) : path_(std::move(path)) {}

  HttpMethod::Bitset get_method() const override { return HttpMethod::Get; }
  const std::string& get_path() const override { return path_; }
  const std::string& get_target() const override { return path_; }
  const std::string& get_body() const override { return body_; }
  const HttpHeaders& get_input_headers() const override { return headers_; }

  int status = 0;

 protected:
  void do_send_reply(int reply_status, const HttpHeaders& /*headers*/,
                     std::string /*body*/) override {
    status = reply_status;
  }

 private:
  std::string path_;
  std::string body_;
  HttpHeaders headers_;
};

// Blocks inside its request until released; counts its own destruction.
class GateHandler : public BaseRestApiHandler {
 public:
  explicit GateHandler(std::atomic<int>* destroyed) : destroyed_(destroyed) {}
  ~GateHandler() override { ++*destroyed_; }

  // Announces that the request has arrived, then waits. The wait gives up the mutex, which lets
  // wait_until_entered and release take it from the test's thread.
  bool try_handle_request(HttpRequest& request, const std::string& /*base_path*/,
                          const std::vector<std::string>& /*path_matches*/) override {
    std::unique_lock lock(mutex_);
    entered_ = true;
    changed_.notify_all();
    changed_.wait(lock, [this] { return released_; });
    request.send_reply(200);
    return true;
  }

  void wait_until_entered() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return entered_; });
  }
  void release() {
    // The notification is sent with the lock held: once the lock is free, the request can finish
    // and the handler be destroyed along with its condition variable.
    std::lock_guard lock(mutex_);
    released_ = true;
    changed_.notify_all();
  }

 private:
  // Owned by the test and must outlive the handler, whose destructor writes to it.
  std::atomic<int>* destroyed_;
  std::mutex mutex_;
  std::condition_variable changed_;
  bool entered_ = false;
  bool released_ = false;
};

// Replies 204 at once, which tells a found path from the dispatcher's 404.
class AnswerHandler : public BaseRestApiHandler {
 public:
  bool try_handle_request(HttpRequest& request, const std::string& /*base_path*/,
                          const std::vector<std::string>& /*path_matches*/) override {
    request.send_reply(204);
    return true;
  }
};

// Shows that a handler's life is bound to the requests running in it and not only to its
// registration. The request path relies on the component using /api/v1 as its base path without a
// configure call here.
TEST(rest_api, RemovedHandlerFinishesTheRequestItRuns) {
  auto& component = RestApiComponent::get_instance();
  std::atomic<int> destroyed{0};
  auto owned = std::make_unique<GateHandler>(&destroyed);
  // Ownership moves to the component in the next step; this pointer stays usable only because the
  // handler is held until its request is released.
  GateHandler* gate = owned.get();
  component.add_path("^/gate$", std::move(owned));

  FakeRequest request("/api/v1/gate");
  std::jthread running([&] { component.handle_request(request); });
  // Without this wait the removal could come before the dispatch, and the request would get 404
  // without ever entering the handler.
  gate->wait_until_entered();
  component.remove_path("^/gate$");
  // The request still runs in the handler: it must not be gone yet.
  EXPECT_EQ(destroyed, 0);
  // The last use of gate: from here on the handler may be destroyed at any moment.
  gate->release();
  // Joining makes the status and the count final, so both can be checked without a race.
  running.join();
  EXPECT_EQ(request.status, 200);
  EXPECT_EQ(destroyed, 1);

  FakeRequest after("/api/v1/gate");
  component.handle_request(after);
  EXPECT_EQ(after.status, 404);
}

// Four threads keep requesting while one path comes and goes 2000 times. The path that stays must
// answer 204 every time; the other may give 204 or 404, depending on which side of a change the
// lookup falls.
TEST(rest_api, PathsChangeWhileRequestsRun) {
  auto& component = RestApiComponent::get_instance();
  component.add_path("^/stay$", std::make_unique<AnswerHandler>());
  std::atomic<bool> done{false};
  std::vector<std::jthread> clients;
  for (int c = 0; c < 4; ++c) {
    clients.emplace_back([&] {
      while (!done) {
        FakeRequest stay("/api/v1/stay");
        component.handle_request(stay);
        EXPECT_EQ(stay.status, 204);
        FakeRequest come_and_go("/api/v1/come_and_go");
        component.handle_request(come_and_go);
        EXPECT_TRUE(come_and_go.status == 204 || come_and_go.status == 404) << come_and_go.status;
      }
    });
  }
  for (int i = 0; i < 2000; ++i) {
    component.add_path("^/come_and_go$", std::make_unique<AnswerHandler>());
    component.remove_path("^/come_and_go$");
  }
  // The clients watch this flag and not the stop token of jthread, so it must be set before
  // clear(), whose destructors join the threads.
  done = true;
  clients.clear();
  // The component is a singleton shared by the tests of this process, so the path is taken out
  // again.
  component.remove_path("^/stay$");
}

}  // namespace
}  // namespace rest_api_test
