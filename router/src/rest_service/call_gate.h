// CallGate: lets calls of a service in until the service stops, and lets the stop wait
// for the calls already in. Thread-safe.

#ifndef ROUTER_SRC_REST_SERVICE_CALL_GATE_H_
#define ROUTER_SRC_REST_SERVICE_CALL_GATE_H_

#include <condition_variable>
#include <cstddef>
#include <mutex>

namespace rest_service {

class CallGate {
 public:
  // Holds a place in the gate while it lives; empty when the gate was closed.
  class Pass {
   public:
    explicit Pass(CallGate& gate);
    ~Pass();
    Pass(const Pass&) = delete;
    Pass& operator=(const Pass&) = delete;

    explicit operator bool() const { return gate_ != nullptr; }

   private:
    CallGate* gate_;
  };

  // Lets no one in from now on and waits until every pass has gone.
  void close();

 private:
  std::mutex mutex_;
  std::condition_variable left_;
  std::size_t inside_ = 0;
  bool closed_ = false;
};

}  // namespace rest_service

#endif  // ROUTER_SRC_REST_SERVICE_CALL_GATE_H_
